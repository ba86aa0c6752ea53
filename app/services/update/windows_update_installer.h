#pragma once

#include <qcoro/qcorotask.h>

// The report of an installation that failed in an earlier run. The home page asks before each update check; no
// installer on this platform leaves such a failure behind, so there is never one to report.
class WindowsUpdateInstaller {
public:
    // Always false here.
    static QCoro::Task<bool> consumePreviousFailure();
};
