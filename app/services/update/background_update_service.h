#pragma once

#include "app/models/update/update_info.h"

#include <optional>
#include <qcoro/qcorotask.h>

class UpdateService;

// The home page's automatic check: the update check with dismissed updates left out. It downloads nothing; the
// download starts only when the user asks for the update.
class BackgroundUpdateService {
public:
    explicit BackgroundUpdateService(UpdateService &updates);

    QCoro::Task<std::optional<UpdateInfo>> checkAndDownload(bool force = false);

private:
    UpdateService &m_updates;
};
