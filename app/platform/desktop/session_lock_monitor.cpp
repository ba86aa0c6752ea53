#include "app/platform/desktop/session_lock_monitor.h"

#include "app/platform/desktop/screen_saver_lock_monitor.h"

SessionLockMonitor &SessionLockMonitor::desktop()
{
    // Never destroyed: the bus connection must not be torn down after the application object.
    static ScreenSaverLockMonitor *const monitor = new ScreenSaverLockMonitor(QDBusConnection::sessionBus());
    return *monitor;
}
