/*
 * Runs a lock monitor against a real dbus-daemon started for the test, so the desktop's own
 * session bus is neither needed nor touched. One connection carries the monitor and a second one
 * plays the screen saver. A coroutine gathers the monitor's changes while the fake screen saver
 * sends its signals, and the gathered list is compared with the expected one.
 */
#include "app/platform/screen_saver_lock_monitor.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

namespace {

// A session bus of the test's own: dbus-daemon on a socket in a private folder, ended with the test.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        // Without the program the address stays empty, which the test asserts on before it
        // connects.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty())
            return;
        m_daemon.start(program,
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                QStringLiteral("--address=unix:dir=") + m_folder.path()});
        // The daemon prints its address on standard output, so waiting for that first line also
        // waits until there is a bus to connect to.
        if (m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    const QString &address() const { return m_address; }

private:
    // Declared before the process and so destroyed after it: the socket's folder outlives the
    // daemon.
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
};

// A QCoro task runs at once up to its first co_await, so the listener is connected when this call
// returns and signals sent afterwards are seen. The monitor is held by reference and must outlive
// the task.
QCoro::Task<std::vector<bool>> nextChanges(SessionLockMonitor &monitor, int count)
{
    std::vector<bool> changes;
    while (int(changes.size()) < count)
        changes.push_back(co_await qCoro(&monitor, &SessionLockMonitor::lockedChanged));
    co_return changes;
}

void sendActiveChanged(QDBusConnection &bus, const char *path, const char *interface, bool active)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(path), QString::fromLatin1(interface), QStringLiteral("ActiveChanged"));
    signal << active;
    ASSERT_TRUE(bus.send(signal));
}

} // namespace

// Both the freedesktop screen saver and GNOME's tell a lock; a change told twice counts once.
TEST(ScreenSaverLockMonitor, FollowsTheScreenSaversSignalOnTheSessionBus)
{
    const PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    QDBusConnection listening = QDBusConnection::connectToBus(bus.address(), QStringLiteral("lockMonitor"));
    QDBusConnection screenSaver = QDBusConnection::connectToBus(bus.address(), QStringLiteral("screenSaver"));
    ASSERT_TRUE(listening.isConnected() && screenSaver.isConnected());
    {
        // The inner block ends the monitor and the task before the connection names are dropped
        // below.
        ScreenSaverLockMonitor monitor(listening);
        EXPECT_FALSE(monitor.isLocked());
        // A round trip on the monitor's connection: the bus has its match rules before the signals come.
        listening.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
        // Four signals follow but three changes are awaited: the second "true" repeats the first
        // and must not be told, which leaves true, false, true.
        QCoro::Task<std::vector<bool>> changes = nextChanges(monitor, 3);
        sendActiveChanged(screenSaver, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", true);
        sendActiveChanged(screenSaver, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", true);
        sendActiveChanged(screenSaver, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", false);
        sendActiveChanged(screenSaver, "/ScreenSaver", "org.freedesktop.ScreenSaver", true);
        FakeClock clock;
        EXPECT_EQ(runTask(clock, std::move(changes)), (std::vector<bool> {true, false, true}));
        EXPECT_TRUE(monitor.isLocked());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("lockMonitor"));
    QDBusConnection::disconnectFromBus(QStringLiteral("screenSaver"));
}

// Without a session bus the monitor stays unlocked and quiet.
TEST(ScreenSaverLockMonitor, WithoutABusStaysUnlocked)
{
    const ScreenSaverLockMonitor monitor(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("noBus")));
    EXPECT_FALSE(monitor.isLocked());
    QDBusConnection::disconnectFromBus(QStringLiteral("noBus"));
}
