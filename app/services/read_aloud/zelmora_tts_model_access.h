#pragma once

#include "app/models/speech_models/zelmora_tts_installed_model.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class ZelmoraTtsModelService;

// What the read-aloud engine needs of the speech synthesis model service: readiness, installation with progress,
// leases on the installed model and the rollback after a failed preparation. The process's service stands behind
// it; tests give one that counts leases.
class ZelmoraTtsModelAccess {
public:
    using ProgressCallback = std::function<void(double)>;
    using StatusCallback = std::function<void(const QString &)>;

    virtual ~ZelmoraTtsModelAccess() = default;

    virtual QCoro::Task<bool> isModelReady() = 0;
    virtual QCoro::Task<> ensureInstalled(ProgressCallback onProgress, StatusCallback onStatus) = 0;
    virtual QCoro::Task<ZelmoraTtsInstalledModel> acquireLease() = 0;
    virtual QCoro::Task<> releaseLease() = 0;
    virtual QCoro::Task<bool> restoreAfterPreparationFailure(ZelmoraTtsInstalledModel failed) = 0;

    // The process's model service behind this interface.
    static ZelmoraTtsModelAccess &process();
    static std::unique_ptr<ZelmoraTtsModelAccess> over(ZelmoraTtsModelService &service);
};
