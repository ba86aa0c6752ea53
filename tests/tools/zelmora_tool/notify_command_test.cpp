/*
 * Runs the built tool's notify command on a private session bus, first with no notification
 * service there and then with a TestNotificationServer that lives in this process. The order
 * matters, because the first run has to happen before the server joins the bus. runNotify gathers
 * the exit code and both streams for the checks.
 */
#include "tests/support/private_session_bus.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/test_notification_server.h"
#include "tests/support/test_paths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct NotifyRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs "zelmora-tool notify" on the bus while this process keeps its event loop turning, so a notification server
// here can answer the tool.
NotifyRun runNotify(const PrivateSessionBus &bus, const QStringList &args)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the bus address is replaced and the rest of the environment is inherited, so the
    // notifications go to the private bus and not to the desktop of whoever runs the tests.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
    tool.setProcessEnvironment(environment);
    tool.start(testPaths::build(u"bin/zelmora-tool"_s), QStringList {u"notify"_s} + args);
    tool.closeWriteChannel();
    const QDeadlineTimer limit(30000);
    while (tool.state() != QProcess::NotRunning && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Returns at once when the tool has already ended; after an expired limit it grants one more
    // second.
    tool.waitForFinished(1000);
    return NotifyRun {tool.exitCode(), tool.readAllStandardOutput(), tool.readAllStandardError()};
}

TEST(NotifyCommand, ShowsThroughTheNotificationServiceOrSaysThereIsNone)
{
    PrivateSessionBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not available";

    const NotifyRun alone = runNotify(bus, {u"Сәлем"_s, u"Хат келді"_s});
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_TRUE(alone.err.contains("no notification service is on the session bus")) << alone.err.toStdString();

    TestNotificationServer server(bus.connect(u"notification-server"_s));
    ASSERT_TRUE(server.registered());
    const NotifyRun shown = runNotify(bus, {u"Сәлем"_s, u"Хат келді"_s});
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    // Has to be an ASSERT, since the next lines index the first entry.
    ASSERT_EQ(server.received.size(), 1);
    EXPECT_EQ(server.received[0].summary, u"Сәлем");
    EXPECT_EQ(server.received[0].body, u"Хат келді");

    // A title without a body is a usage mistake and gives 2, unlike the missing service above,
    // which gives 1 for a correct call.
    EXPECT_EQ(runNotify(bus, {u"only-title"_s}).exitCode, 2);
}

} // namespace
