#include "app/platform/desktop/dbus_local_notifications.h"
#include "tests/support/fake_clock.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/test_notification_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Runs the event loop until the condition holds. The bus delivers from another process, so this waits for its
// messages; the limit only ends a test whose message never comes.
bool processUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer limit(10000);
    while (!done() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

class DbusLocalNotificationsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not available";
    }

    FakeClock clock;
    PrivateSessionBus bus;
};

TEST_F(DbusLocalNotificationsTest, ShowsReplacesClosesAndHandsTapsOn)
{
    TestNotificationServer server(bus.connect(u"notification-server"_s));
    ASSERT_TRUE(server.registered());
    DbusLocalNotifications notifications(bus.connect(u"notification-client"_s), clock);
    QList<std::optional<QString>> taps;
    runTask(clock, notifications.initialize([&taps](std::optional<QString> payload) { taps << payload; }));
    EXPECT_TRUE(runTask(clock, notifications.requestPermission()));

    runTask(clock, notifications.show(714062, u"Zelmora · Жаңа хат"_s, u"Басқарушыдан жауап келді."_s, u"u-7"_s));
    runTask(clock, notifications.show(714062, u"Zelmora · Жаңа хат"_s, u"Екінші"_s, u"u-8"_s));
    ASSERT_EQ(server.received.size(), 2);
    const TestNotificationServer::Notification first = server.received[0];
    EXPECT_EQ(first.appName, u"Zelmora");
    EXPECT_EQ(first.summary, u"Zelmora · Жаңа хат");
    EXPECT_EQ(first.body, u"Басқарушыдан жауап келді.");
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_TRUE(first.actions.contains(u"default"_s));
    EXPECT_EQ(server.received[1].replacesId, first.id);
    EXPECT_EQ(server.open, QList<uint>({first.id}));

    // The replaced notification carries the newer payload; another action is no tap.
    server.invokeAction(first.id, u"other"_s);
    server.invokeAction(first.id, u"default"_s);
    ASSERT_TRUE(processUntil([&taps] { return !taps.isEmpty(); }));
    EXPECT_EQ(taps, QList<std::optional<QString>>({u"u-8"_s}));

    runTask(clock, notifications.cancel(714062));
    EXPECT_EQ(server.closed, QList<uint>({first.id}));
    EXPECT_TRUE(server.open.isEmpty());
    // Unknown to the client now: nothing more is sent.
    runTask(clock, notifications.cancel(714062));
    EXPECT_EQ(server.closed.size(), 1);
}

TEST_F(DbusLocalNotificationsTest, ShowsAScheduledNotificationAtItsTimeUnlessCancelled)
{
    TestNotificationServer server(bus.connect(u"notification-server"_s));
    DbusLocalNotifications notifications(bus.connect(u"notification-client"_s), clock);
    runTask(clock, notifications.initialize({}));
    const QDateTime at = clock.nowUtc().addSecs(3600);
    runTask(clock, notifications.schedule(715000, u"Оқу уақыты"_s, u"Кітабыңыз күтіп тұр"_s, at, u"{}"_s));
    runTask(clock, notifications.schedule(715001, u"Оқу уақыты"_s, u"Екінші"_s, at, u"{}"_s));
    runTask(clock, notifications.cancel(715001));
    clock.advance(std::chrono::minutes(59));
    EXPECT_TRUE(server.received.isEmpty());
    clock.advance(std::chrono::minutes(1));
    ASSERT_TRUE(processUntil([&server] { return !server.received.isEmpty(); }));
    EXPECT_EQ(server.received[0].body, u"Кітабыңыз күтіп тұр");
    EXPECT_EQ(server.received.size(), 1);
}

TEST_F(DbusLocalNotificationsTest, AClientGoneWhileItsCallIsUnderWayEndsTheCallWithAnError)
{
    TestNotificationServer server(bus.connect(u"notification-server"_s));
    auto notifications = std::make_unique<DbusLocalNotifications>(bus.connect(u"notification-client"_s), clock);
    std::optional<QString> failure;
    auto showing = [](DbusLocalNotifications &client, std::optional<QString> &failure) -> QCoro::Task<> {
        try {
            QCoro::Task<> show = client.show(1, u"t"_s, u"b"_s, {});
            co_await std::move(show);
            failure = QString();
        } catch (const LocalNotifications::Error &error) {
            failure = QString::fromUtf8(error.what());
        }
    };
    QCoro::Task<> call = showing(*notifications, failure);
    ASSERT_FALSE(failure) << "the reply comes from the bus later";
    notifications.reset();
    EXPECT_EQ(failure, u"the notification client is gone"_s);
}

TEST_F(DbusLocalNotificationsTest, WithoutAServerPermissionIsRefusedAndShowFails)
{
    DbusLocalNotifications notifications(bus.connect(u"notification-client"_s), clock);
    EXPECT_FALSE(runTask(clock, notifications.requestPermission()));
    EXPECT_THROW(runTask(clock, notifications.show(1, u"t"_s, u"b"_s, {})), LocalNotifications::Error);

    DbusLocalNotifications offline(QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"no-bus"_s), clock);
    EXPECT_FALSE(runTask(clock, offline.requestPermission()));
    QDBusConnection::disconnectFromBus(u"no-bus"_s);
}

} // namespace
