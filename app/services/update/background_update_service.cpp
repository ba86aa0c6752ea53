#include "app/services/update/background_update_service.h"

#include "app/services/update/update_service.h"

BackgroundUpdateService::BackgroundUpdateService(UpdateService &updates)
    : m_updates(updates)
{
}

QCoro::Task<std::optional<UpdateInfo>> BackgroundUpdateService::checkAndDownload(bool force)
{
    return m_updates.checkForUpdates({.force = force, .ignoreDismissed = false});
}
