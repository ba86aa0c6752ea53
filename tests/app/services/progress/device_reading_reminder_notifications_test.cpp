/*
 * Follows reading reminders from a plan to the notification and back to the book it opens. The
 * first case uses a fake notification layer to see which ids are cancelled and which plans are
 * shown. The second puts the reminder service, the device adapter, the support service and the
 * D-Bus client in a row, with a test notification server on a private bus. Time comes from the
 * session's fake clock, while the bus needs the real event loop, so the second case has to drive
 * both.
 */
#include "app/platform/desktop/dbus_local_notifications.h"
#include "app/platform/desktop/unavailable_push_messaging.h"
#include "app/services/progress/device_reading_reminder_notifications.h"
#include "app/services/progress/reading_reminder_planning.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/services/support/support_message_service.h"
#include "app/services/support/support_notification_service.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/fake_local_notifications.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/test_notification_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The support service over the given client, as the process makes it, on the stand-in session.
class ReminderDeviceTest : public testing::Test, public AccountStandIn {
protected:
    // The notification layer is the only part a case chooses. Push messaging is the unavailable
    // variant, so what the cases see comes from local notifications alone.
    std::unique_ptr<SupportNotificationService> supportOver(std::shared_ptr<LocalNotifications> local)
    {
        auto messages = std::make_unique<SupportMessageService>(
            SupportMessageService::Context {session.userContext().routing, {session.preferences, &session.tokens}},
            userService(), transport());
        return std::make_unique<SupportNotificationService>(
            SupportNotificationService::Dependencies {session.clock, userService(), std::move(messages),
                std::move(local), std::make_unique<UnavailablePushMessaging>(), session.preferences});
    }
};

// Plans are one day apart and start a day after the clock's default time: offset 2 gives id
// 715002, due three days after it.
ReadingReminderPlan planFor(int offset)
{
    return {715000 + offset, QDateTime::fromMSecsSinceEpoch(FakeClock::kDefaultStartUtcMs, Qt::UTC).addDays(offset + 1),
        u"u1"_s, u"abai"_s, u"Абай жолы"_s};
}

TEST_F(ReminderDeviceTest, ReplaceCancelsEveryReminderIdThenSchedulesWhileCurrent)
{
    auto local = std::make_shared<FakeLocalNotifications>();
    std::unique_ptr<SupportNotificationService> support = supportOver(local);
    DeviceReadingReminderNotifications device(*support);

    int asked = 0;
    // The callback is asked before a plan is scheduled. It answers true, true, false, so of three
    // plans the last is left out.
    run(device.replace({planFor(0), planFor(1), planFor(2)}, [&asked] { return ++asked <= 2; }));
    QList<int> ids;
    // The whole range of thirty ids, 715000 to 715029, is cancelled although only three plans came
    // in; reminders left from a longer earlier plan would otherwise stay scheduled.
    for (int id = 715000; id < 715030; ++id)
        ids.append(id);
    EXPECT_EQ(local->cancelled, ids);
    EXPECT_EQ(local->initializeCount, 1);
    ASSERT_EQ(local->shown.size(), 2); // the third plan was no longer current
    const FakeLocalNotifications::Shown first = local->shown.first();
    EXPECT_EQ(first.id, 715000);
    EXPECT_EQ(first.title, u"Кітап оқитын уақыт");
    EXPECT_EQ(first.body, u"«Абай жолы» кітабын жалғастырайық. Бүгін аздап оқуға қалай қарайсыз?");
    // The payload is what a click hands back later, so it has to carry both the owner and the
    // book.
    EXPECT_EQ(first.payload, uR"({"kind":"reading","ownerId":"u1","bookId":"abai"})"_s);
    EXPECT_EQ(first.atUtc, planFor(0).at);

    // Both the query and the request take their answer from the notification layer, so a refusal
    // there must show in each.
    local->permission = false;
    EXPECT_FALSE(run(device.allowed()));
    EXPECT_FALSE(run(device.requestPermission()));
}

// Runs the event loop until the condition holds: the bus delivers from another process.
bool processUntil(const std::function<bool()> &done)
{
    // Ten seconds of real time; advancing the session's fake clock does not shorten it.
    const QDeadlineTimer limit(10000);
    while (!done() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The condition is asked once more, so one met in the last round counts even if the limit has
    // passed. It can therefore run again after it first held, and has to tolerate that.
    return done();
}

TEST_F(ReminderDeviceTest, APlannedReminderReachesTheDesktopAtItsTimeAndOpensItsBook)
{
    PrivateSessionBus bus;
    // Without a bus daemon on the machine the case is skipped, not failed.
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not available";
    TestNotificationServer server(bus.connect(u"notification-server"_s));
    ASSERT_TRUE(server.registered());
    // Server and client have separate connections to the same bus, so the notification really
    // travels over it.
    auto local = std::make_shared<DbusLocalNotifications>(bus.connect(u"notification-client"_s), session.clock);
    std::unique_ptr<SupportNotificationService> support = supportOver(local);
    QList<QMap<QString, QString>> opened;
    // Listening starts before anything is shown, so the request caused by the click cannot be
    // missed.
    Subscription opening = support->readingOpenRequests().listen(
        [&opened](const QMap<QString, QString> &request) { opened.append(request); });

    // 10:00 local: the reminder of 20:00 today is ahead.
    session.clock.setNowUtcMs(QDateTime(QDate(2025, 3, 10), QTime(10, 0), Qt::LocalTime).toMSecsSinceEpoch());
    auto store = std::make_shared<MemoryStore>();
    ReadingReminderPreferences preferences;
    // Minutes since midnight: 1200 / 60 is 20, so the reminder is due at 20:00 local time.
    preferences.manualMinute = 1200;
    // The key ends in the user's id and is filled before bindUser, so the first refresh already
    // finds the chosen time.
    run(store->setString(u"reading.reminder.v1.u1"_s, json::compactText(preferences.toJson())));
    // One unfinished book, read to 0.3, gives the reminder something to name; its id and title
    // return in the notification and in the click.
    auto continueReading = [](QString) -> QCoro::Task<QList<BookContinueReadingEntry>> {
        co_return QList<BookContinueReadingEntry> {{BookModel {.id = u"abai"_s, .title = u"Абай жолы"_s}, 0.3,
            QDateTime::fromMSecsSinceEpoch(FakeClock::kDefaultStartUtcMs, Qt::UTC)}};
    };
    ReadingReminderService reminders(
        {session.clock, store, continueReading, std::make_shared<DeviceReadingReminderNotifications>(*support)});
    UserModel user;
    user.id = u"u1"_s;
    // The user is bound before the refresh, because both the preferences and the plan belong to a
    // user.
    reminders.bindUser(user);
    run(reminders.refresh());
    EXPECT_TRUE(reminders.notificationsAllowed());

    // From 10:00 this leads to 19:59, where nothing may have been shown yet; the single minute
    // after it reaches 20:00.
    session.clock.advance(std::chrono::hours(9) + 59min);
    runPendingEvents();
    EXPECT_TRUE(server.received.isEmpty());
    session.clock.advance(1min);
    ASSERT_TRUE(processUntil([&server] { return !server.received.isEmpty(); }));
    const TestNotificationServer::Notification shown = server.received.first();
    EXPECT_EQ(shown.summary, u"Кітап оқитын уақыт");
    EXPECT_EQ(shown.body, u"«Абай жолы» кітабын жалғастырайық. Бүгін аздап оқуға қалай қарайсыз?");

    // A click hands {"kind":"reading", ...} back: the support service routes it as a reading request. The client
    // learns the server's id from Notify's reply, which may still be on its way: a click before it is lost, so
    // the test clicks until one arrives.
    ASSERT_TRUE(processUntil([&server, &shown, &opened] {
        // The check stops the clicks once a request has arrived, also when processUntil asks the
        // condition its final time.
        if (opened.isEmpty())
            server.invokeAction(shown.id, u"default"_s);
        return !opened.isEmpty();
    }));
    EXPECT_EQ(opened.first().value(u"ownerId"_s), u"u1");
    EXPECT_EQ(opened.first().value(u"bookId"_s), u"abai");
}

} // namespace
