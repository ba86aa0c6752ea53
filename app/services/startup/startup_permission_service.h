#pragma once

#include <qcoro/qcorotask.h>

// The one-time storage-permission step after the first frame. This platform asks the user for nothing and touches
// no file; the step only records that it has run.
class StartupPermissionService {
public:
    static QCoro::Task<> requestStoragePermissionsIfNeeded();
    static bool hasRequested();
};
