#include "app/platform/desktop/screen_saver_lock_monitor.h"

#include <gtest/gtest.h>

// Without a session bus the monitor stays unlocked and quiet.
TEST(ScreenSaverLockMonitor, WithoutABusStaysUnlocked)
{
    const ScreenSaverLockMonitor monitor(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("noBus")));
    EXPECT_FALSE(monitor.isLocked());
    QDBusConnection::disconnectFromBus(QStringLiteral("noBus"));
}
