#include "app/platform/desktop/unavailable_push_messaging.h"
#include "app/services/support/support_message_service.h"
#include "app/services/support/support_notification_service.h"
#include "app/services/support/support_texts.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/fake_local_notifications.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kSummaryPath = u"/api/support/summary"_s;

UserModel userNamed(const QString &id, bool admin = false)
{
    UserModel user;
    user.id = id;
    user.username = u"asel"_s;
    if (admin)
        user.roles = {u"Admin"_s};
    return user;
}

// An argument that is not given leaves its key out of the object instead of writing null.
QByteArray summaryJson(int unread, std::optional<int> latest = std::nullopt, const char *owner = nullptr)
{
    ordered_json summary = {{"unreadCount", unread}};
    if (latest)
        summary["latestUnreadId"] = *latest;
    if (owner)
        summary["latestOwnerId"] = owner;
    return QByteArray::fromStdString(summary.dump());
}

// Runs the fake clock in small steps (the stand-in's answers come meanwhile) until the condition holds, well
// before the 20 s poll would tick.
QCoro::Task<bool> until(Clock &clock, std::function<bool()> done)
{
    // At most 1000 steps of 10 ms, so 10 s of fake time. If they run out, the last value of the
    // condition is returned, and a wait in vain becomes a failed expectation instead of a hang.
    for (int step = 0; step < 1000 && !done(); ++step)
        co_await clock.delay(10ms);
    co_return done();
}

class SupportNotificationServiceTest : public testing::Test, public AccountStandIn {
protected:
    SupportNotificationServiceTest()
    {
        storeTokens(token({{"sub", "u1"}}));
        // Built first because the notification service takes ownership of it; the summaries that
        // the tests route are fetched through this object.
        auto messages = std::make_unique<SupportMessageService>(
            SupportMessageService::Context {session.userContext().routing, {session.preferences, &session.tokens}},
            userService(), transport());
        service = std::make_unique<SupportNotificationService>(
            SupportNotificationService::Dependencies {session.clock, userService(), std::move(messages), notifications,
                std::make_unique<UnavailablePushMessaging>(), session.preferences});
    }

    void waitUntil(std::function<bool()> done) { EXPECT_TRUE(run(until(session.clock, std::move(done)))); }
    // Writes the preferences directly, so a user counts as enabled without the permission
    // question. Tests call it before bindUser, so the first refresh already finds both values;
    // `notified` sets the id of the message that was announced last.
    void enableFor(const QString &id, std::optional<qint64> notified = std::nullopt)
    {
        run(session.preferences->setBool(SupportNotificationService::kEnabledKeyPrefix + id, true));
        if (notified)
            run(session.preferences->setInt(SupportNotificationService::kNotifiedKeyPrefix + id, *notified));
    }
    // An empty result means that no message was ever announced to this user.
    std::optional<qint64> notifiedFor(const QString &id) const
    {
        return session.preferences->getInt(SupportNotificationService::kNotifiedKeyPrefix + id);
    }

    // Shared with the service, so the test can set the permission, tap, and read what was shown on
    // the very object the service uses. The member initializer has run before the constructor body
    // passes it on.
    std::shared_ptr<FakeLocalNotifications> notifications = std::make_shared<FakeLocalNotifications>();
    std::unique_ptr<SupportNotificationService> service;
};

TEST_F(SupportNotificationServiceTest, AnnouncesEachNewerUnreadMessageOnceAndRemovesTheNotificationAtZero)
{
    enableFor(u"u1"_s, 56);
    // One answer for the refresh that binding starts and one for each explicit refresh below. Id
    // 57 is newer than the stored 56 and is announced; the second answer repeats 57 and must stay
    // silent; the third has no unread messages and takes the notification away.
    backEnd.routeSequence("GET", kSummaryPath,
        {StandInAnswer::json(summaryJson(2, 57, "u1")), StandInAnswer::json(summaryJson(2, 57, "u1")),
            StandInAnswer::json(summaryJson(0))});
    service->bindUser(userNamed(u"u1"_s));
    // The stored id marks the end of the announcement, so the notification is expected to be there
    // already when this wait is over.
    waitUntil([this] { return notifiedFor(u"u1"_s) == 57; });
    ASSERT_EQ(notifications->shown.size(), 1);
    const FakeLocalNotifications::Shown shown = notifications->shown.front();
    EXPECT_EQ(shown.id, 714062);
    EXPECT_EQ(shown.title, u"Zelmora · Жаңа хат");
    EXPECT_EQ(shown.body, u"Басқарушыдан жауап келді.");
    EXPECT_EQ(shown.payload, u"u1");
    EXPECT_EQ(service->summary().unreadCount, 2);
    EXPECT_TRUE(service->isPolling());

    run(service->refresh());
    EXPECT_EQ(notifications->shown.size(), 1);
    run(service->refresh());
    EXPECT_EQ(service->summary().unreadCount, 0);
    EXPECT_FALSE(notifications->isShowing(714062));
}

TEST_F(SupportNotificationServiceTest, WithoutEnablingUpdatesTheSummaryAndShowsNothing)
{
    backEnd.route("GET", kSummaryPath, StandInAnswer::json(summaryJson(3, 80)));
    service->bindUser(userNamed(u"u1"_s));
    waitUntil([this] { return service->summary().unreadCount == 3; });
    // The poll asks again every 20 s.
    backEnd.clearRequests();
    // The log has just been cleared, so the one request awaited after this delay is the poll's and
    // not the one that binding started.
    run(session.clock.delay(20s));
    waitUntil([this] { return backEnd.requests("GET", kSummaryPath).size() == 1; });
    EXPECT_TRUE(notifications->shown.isEmpty());
    // The id 80 is not stored as announced, since nothing was shown for it.
    EXPECT_FALSE(notifiedFor(u"u1"_s).has_value());
}

TEST_F(SupportNotificationServiceTest, EnablingAsksTheDesktopAndSaysPushIsNotReady)
{
    // Nobody is bound yet, so the call answers with a request to sign in and has no user to store
    // a choice for.
    EXPECT_EQ(run(service->enableNotifications()), u"Алдымен аккаунтқа кіріңіз.");
    backEnd.route("GET", kSummaryPath, StandInAnswer::json(summaryJson(0)));
    service->bindUser(userNamed(u"u1"_s));

    notifications->permission = false;
    EXPECT_EQ(
        run(service->enableNotifications()), u"Хабарландыруға рұқсат берілмеді. Құрылғы баптауларынан қосуға болады.");
    // The key is spelled out here instead of being built from kEnabledKeyPrefix. That pins the
    // stored name: with another prefix, choices saved earlier would no longer be found.
    EXPECT_EQ(session.preferences->getBool(u"support.notifications.u1"_s), false);

    notifications->permission = true;
    // Push is unavailable in this fixture, yet enabling succeeds for alerts while the program is
    // open; the text tells the user about both halves.
    EXPECT_EQ(
        run(service->enableNotifications()), u"Қолданба ашық кезде ескерту қосылды. Push баптауы әзірге дайын емес.");
    EXPECT_TRUE(service->notificationsEnabled());
    EXPECT_FALSE(service->pushReady());
    EXPECT_EQ(session.preferences->getBool(u"support.notifications.u1"_s), true);
    // Two enabling calls were made for the bound user, one refused and one granted, but the
    // desktop side was set up a single time.
    EXPECT_EQ(notifications->initializeCount, 1);
    EXPECT_TRUE(run(service->requestLocalPermissions()));
}

TEST_F(SupportNotificationServiceTest, RoutesTapsOnceAUserIsBoundAndTheHomePageListens)
{
    backEnd.route("GET", kSummaryPath, StandInAnswer::json(summaryJson(0)));
    run(service->ensureLocalReady());
    QList<std::optional<QString>> opened;
    QList<QMap<QString, QString>> readings;

    // Before binding and before listening: kept; a second tap replaces the owner.
    notifications->tap(u"u7"_s);
    notifications->tap(u"u9"_s);
    Subscription openListener = service->openRequests().listen([&opened](const auto &owner) { opened << owner; });
    // There is a listener now but still no bound user, so flushing must deliver nothing and must
    // not lose the kept tap.
    service->flushOpen();
    runPendingEvents();
    EXPECT_TRUE(opened.isEmpty());
    service->bindUser(userNamed(u"admin1"_s, true));
    waitUntil([&opened] { return !opened.isEmpty(); });
    // A single entry: the tap for u7 was overwritten by the one for u9 while both were waiting.
    EXPECT_EQ(opened, QList<std::optional<QString>>({u"u9"_s}));

    // A user's tap opens the user's own chat; a reminder whose book is a number is no reading request.
    service->bindUser(userNamed(u"u1"_s));
    // Drops the administrator's request, so the list below holds what the ordinary user's taps
    // opened.
    opened.clear();
    Subscription readingListener
        = service->readingOpenRequests().listen([&readings](const auto &request) { readings << request; });
    notifications->tap(u"u9"_s);
    notifications->tap(u"{\"kind\":\"reading\",\"ownerId\":\"u1\",\"bookId\":42}"_s);
    notifications->tap(u"{\"kind\":\"reading\",\"ownerId\":\"u1\",\"bookId\":\"b-42\"}"_s);
    runPendingEvents();
    // Three taps but two openings. The tap for u9 and the reminder with the number 42 each open
    // the user's own chat, written as an empty owner; the third tap has a text as its book and
    // becomes a reading request instead.
    EXPECT_EQ(opened, QList<std::optional<QString>>({std::nullopt, std::nullopt}));
    const QMap<QString, QString> reading {{u"ownerId"_s, u"u1"_s}, {u"bookId"_s, u"b-42"_s}};
    using Readings = QList<QMap<QString, QString>>;
    // The alias keeps the comma of the map type out of the macro, which would otherwise take it as
    // a separator between arguments.
    EXPECT_EQ(readings, Readings({reading}));
}

// Fixed fault: an administrator's notification without a thread owner opened "/admin/threads//messages".
TEST_F(SupportNotificationServiceTest, AnAdministratorsTapWithoutAnOwnerOpensTheInbox)
{
    backEnd.route("GET", kSummaryPath, StandInAnswer::json(summaryJson(0)));
    run(service->ensureLocalReady());
    QList<std::optional<QString>> opened;
    Subscription openListener = service->openRequests().listen([&opened](const auto &owner) { opened << owner; });
    service->bindUser(userNamed(u"admin1"_s, true));
    // For an administrator a blank payload names no thread and gives an empty owner, which stands
    // for the inbox; a real id is passed on unchanged.
    for (const QString &payload : {u""_s, u"  "_s, u"u7"_s})
        notifications->tap(payload);
    runPendingEvents();
    EXPECT_EQ(opened, QList<std::optional<QString>>({std::nullopt, std::nullopt, u"u7"_s}));
}

TEST_F(SupportNotificationServiceTest, SigningOutStopsThePollRemovesTheNotificationAndAnnouncesOnce)
{
    // No announced id is stored here, so message 5 counts as new even without an earlier one to
    // compare with.
    enableFor(u"u1"_s);
    backEnd.route("GET", kSummaryPath, StandInAnswer::json(summaryJson(1, 5, "u1")));
    service->start();
    service->bindUser(userNamed(u"u1"_s));
    waitUntil([this] { return notifications->isShowing(714062); });
    int changes = 0;
    // Attached after the user was bound, so the count covers the sign-out alone.
    Subscription listener = service->accountChanges().listen([&changes](const auto &) { ++changes; });

    // The sign-out goes through a second UserService. The notification service therefore has to
    // learn of it from the shared session and not from a call on its own instance.
    const std::unique_ptr<UserService> other = userService();
    run(other->logout());
    waitUntil([this] { return !service->boundUser() && !notifications->isShowing(714062); });
    run(session.clock.delay(1s)); // the session change's own sync runs to its end
    EXPECT_FALSE(service->isPolling());
    EXPECT_EQ(changes, 1);
    other->dispose();
}

TEST_F(SupportNotificationServiceTest, DropsASummaryThatArrivesAfterAnAccountSwitch)
{
    enableFor(u"u1"_s);
    enableFor(u"u2"_s);
    auto held = std::make_shared<StandInGate>();
    StandInAnswer late = StandInAnswer::json(summaryJson(4, 90, "u1"));
    late.gate = held;
    // The first request, made for u1, gets the held answer; the second, made for u2, is answered
    // at once.
    backEnd.routeSequence("GET", kSummaryPath, {late, StandInAnswer::json(summaryJson(1, 3))});
    // The second account is bound while the server still holds the first one's summary.
    QObject context;
    // Runs when u1's request has reached the server. It binds u2 first and opens the gate
    // afterwards; in the other order the summary could arrive while u1 was still bound and the
    // case would not be tested.
    held->whenReached(&context, [this, held = held.get()] { // a raw pointer: the gate keeps this callback
        service->bindUser(userNamed(u"u2"_s));
        held->open();
    });
    service->bindUser(userNamed(u"u1"_s));
    run(session.clock.delay(100ms)); // the clock stands still until the held answer is in
    EXPECT_EQ(service->boundUser()->id, u"u2"_s);
    // The new account's first refresh is not skipped for the previous account's request still out.
    waitUntil([this] { return service->summary().unreadCount == 1; });
    EXPECT_EQ(notifiedFor(u"u2"_s), 3);
    // One notification, for u2's message 3. Had the late summary with id 90 been accepted, there
    // would be a second one, or an announced id stored for u1.
    EXPECT_EQ(notifications->shown.size(), 1);
    EXPECT_FALSE(notifiedFor(u"u1"_s).has_value());

    run(service->refresh());
    EXPECT_EQ(service->summary().unreadCount, 1);
    EXPECT_EQ(notifiedFor(u"u2"_s), 3);
}

TEST_F(SupportNotificationServiceTest, PollsWhileTheWindowIsOpenFocusedOrNot)
{
    backEnd.route("GET", kSummaryPath, StandInAnswer::json(summaryJson(0)));
    service->bindUser(userNamed(u"u1"_s));
    waitUntil([this] { return service->isPolling(); });
    // The poll is running at the start, and the first state must leave it so. From the second step
    // on each state turns it off or on again, so a state that was ignored would be noticed; the
    // order of the rows matters for this.
    const struct {
        const char *name;
        AppLifecycleState state;
        bool polling;
    } steps[] = {{"unfocused", AppLifecycleState::Inactive, true}, {"hidden", AppLifecycleState::Hidden, false},
        {"shownUnfocused", AppLifecycleState::Inactive, true}, {"paused", AppLifecycleState::Paused, false},
        {"focused", AppLifecycleState::Resumed, true}, {"detached", AppLifecycleState::Detached, false}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        service->didChangeAppLifecycleState(step.state);
        EXPECT_EQ(service->isPolling(), step.polling);
    }
    // Hidden when an account is bound: it is prepared without a poll.
    service->bindUser(userNamed(u"u2"_s));
    run(session.clock.delay(100ms));
    EXPECT_FALSE(service->isPolling());
}

TEST_F(SupportNotificationServiceTest, BindsTheStoredUserAtOnceAndThenTheServersOne)
{
    backEnd.route("GET", kSummaryPath, StandInAnswer::json(summaryJson(0)));
    // Saved without roles, while the profile below has the same id and the Admin role; the two can
    // thus be told apart by isAdmin.
    storeUser({{"id", "u1"}, {"username", "asel"}});
    auto held = std::make_shared<StandInGate>();
    StandInAnswer profile = StandInAnswer::json(R"({"id":"u1","username":"asel","roles":["Admin"]})");
    profile.gate = held;
    backEnd.route("GET", u"/api/User/profile"_s, profile);
    std::optional<UserModel> boundWhileAsking;
    QObject context;
    held->whenReached(&context, [this, held = held.get(), &boundWhileAsking] {
        // A copy made while the profile request is being held. Once followCurrentAccount has
        // ended, the stored user has already been replaced by the server's.
        boundWhileAsking = service->boundUser();
        // followCurrentAccount waits for this answer, so `run` below could not finish if the gate
        // stayed shut.
        held->open();
    });
    int changes = 0;
    Subscription listener = service->accountChanges().listen([&changes](const auto &) { ++changes; });
    run(service->followCurrentAccount());
    ASSERT_TRUE(boundWhileAsking.has_value());
    EXPECT_EQ(boundWhileAsking->id, u"u1"_s);
    EXPECT_FALSE(boundWhileAsking->isAdmin());
    ASSERT_TRUE(service->boundUser().has_value());
    EXPECT_TRUE(service->boundUser()->isAdmin());
    runPendingEvents();
    EXPECT_EQ(changes, 1); // the role changed
}

TEST_F(SupportNotificationServiceTest, ASignInOfAnotherAccountUnbindsBeforeTheNewUserIsFetched)
{
    backEnd.route("GET", kSummaryPath, StandInAnswer::json(summaryJson(0)));
    backEnd.route("GET", u"/api/User/profile"_s, StandInAnswer::json(R"({"id":"u2","username":"dana"})"));
    service->bindUser(userNamed(u"u1"_s));
    waitUntil([this] { return service->isPolling(); });
    // The bound account at every change, once per account.
    QList<std::optional<QString>> seen {u"u1"_s};
    QObject::connect(service.get(), &SupportNotificationService::changed, [this, &seen] {
        const std::optional<QString> id = service->boundUser() ? service->boundUser()->id : std::nullopt;
        if (seen.last() != id)
            seen << id;
    });
    const std::unique_ptr<UserService> other = userService();
    run(other->saveAuthToken(token({{"sub", "u2"}})));
    waitUntil([this] { return service->boundUser() && service->boundUser()->id == u"u2"_s; });
    // The empty entry between the two ids is what matters: u1 must be unbound before u2's profile
    // has arrived, so that no state shows the old user under the new sign-in.
    EXPECT_EQ(seen, QList<std::optional<QString>>({u"u1"_s, std::nullopt, u"u2"_s}));
    other->dispose();
}

} // namespace
