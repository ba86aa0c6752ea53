/*
 * Keeps one process-wide flag, false until the first request and true from then on; the coroutine
 * finishes without suspending.
 */
#include "app/services/startup/startup_permission_service.h"

namespace {
bool storagePermissionRequested = false;
}

QCoro::Task<> StartupPermissionService::requestStoragePermissionsIfNeeded()
{
    if (!storagePermissionRequested)
        storagePermissionRequested = true;
    co_return;
}

bool StartupPermissionService::hasRequested()
{
    return storagePermissionRequested;
}
