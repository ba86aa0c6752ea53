/*
 * Runs the reminder service against a fake clock, a scripted key-value store and a device that
 * keeps the plan lists it receives. Binding a user starts a refresh, which reads the stored
 * preferences, loads that user's books, plans for the newest unfinished one and hands the plans to
 * the device, while the schedule is stored under the user's id. Sessions, preference updates and
 * account events then change what the next plan holds. A test usually binds, settles, and compares
 * the device's last list with the stored records.
 */
#include "app/services/progress/reading_reminder_planning.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/services/support/support_notification_service.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_reading_reminder_device.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QDate kToday(2025, 3, 10);

// Test times are built in the machine's own zone, so the wall-clock expectations hold without
// fixing one zone for the suite.
qint64 localMs(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
}

QDateTime localUtc(const QDate &date, int hour, int minute)
{
    return QDateTime(date, QTime(hour, minute), Qt::LocalTime).toUTC();
}

UserModel reader(const QString &id)
{
    UserModel user;
    user.id = id;
    return user;
}

// Age counts back from 08:00 today, an hour before the fixture's clock starts, so 90 minutes means
// 06:30. A larger age is an older entry.
BookContinueReadingEntry entry(const QString &id, const QString &title, double progress, qint64 ageMinutes)
{
    return {BookModel {.id = id, .title = title}, progress,
        QDateTime(kToday, QTime(8, 0), Qt::LocalTime).toUTC().addSecs(-60 * ageMinutes)};
}

class ReadingReminderServiceTest : public testing::Test {
protected:
    ReadingReminderServiceTest()
        : clock(localMs(kToday, QTime(9, 0)))
    {
        // Both books are unfinished, so the time of reading decides between them: 08:00 against
        // 06:30.
        books[u"a"_s] = {entry(u"abai"_s, u"Абай жолы"_s, 0.4, 0), entry(u"old"_s, u"Көшпенділер"_s, 0.2, 90)};
    }
    // The loads still waiting on the fake clock end here, so no coroutine outlives the test.
    ~ReadingReminderServiceTest() override
    {
        // The destructor body runs before the members are destroyed, so resumed loads still find
        // the fixture intact. The limit of 100 steps keeps a timer that is set again and again
        // from hanging the test.
        for (int step = 0; step < 100 && clock.advanceToNextTimer(); ++step) { }
    }

    // Being static with its arguments copied, this coroutine does not depend on the life of the
    // lambda that calls it. It counts a load when it begins but reads the books after the delay.
    static QCoro::Task<QList<BookContinueReadingEntry>> load(ReadingReminderServiceTest *test, QString ownerId)
    {
        ++test->loads;
        co_await test->clock.delay(test->loadTakes);
        co_return QList<BookContinueReadingEntry>(test->books.value(ownerId));
    }

    void run(QCoro::Task<> task) { runTask(clock, std::move(task)); }
    // Adds a refresh of its own to the one a bind has started, which matters to the tests that
    // count loads or permission checks.
    void settle() { run(service.refresh()); }
    void storePreferences(const QString &userId, const ReadingReminderPreferences &preferences)
    {
        runTask(clock, store->setString(u"reading.reminder.v1."_s + userId, json::compactText(preferences.toJson())));
    }
    // A missing record reads as the defaults, so an empty habit list here does not show that
    // anything was stored.
    ReadingReminderPreferences storedPreferences(const QString &userId) const
    {
        const std::optional<QString> text = store->getString(u"reading.reminder.v1."_s + userId);
        return text ? ReadingReminderPreferences::fromJson(ordered_json::parse(text->toStdString()))
                    : ReadingReminderPreferences();
    }
    // No value means that no schedule is stored for the user, while an empty list means one was
    // stored and holds nothing. The tests rely on this difference.
    std::optional<QStringList> storedSchedule(const QString &userId) const
    {
        return store->getStringList(u"reading.reminder.v1.schedule."_s + userId);
    }
    // Needs at least one list to have reached the device, since last() must not be called on an
    // empty list.
    const QList<ReadingReminderPlan> &lastPlans() const { return device->replaced.last(); }

    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    std::shared_ptr<FakeReadingReminderDevice> device = std::make_shared<FakeReadingReminderDevice>(clock);
    QMap<QString, QList<BookContinueReadingEntry>> books;
    std::chrono::milliseconds loadTakes = 0ms;
    int loads = 0;
    BroadcastStream<std::monostate> readingChanges;
    BroadcastStream<SupportAccountChange> accountChanges;
    std::optional<UserModel> supportUser;
    // Declared last so that it is built after the clock, store, device and streams it uses and
    // destroyed before them. The support user is read through a callback, so a test can change the
    // field and the service sees it at the next account event.
    ReadingReminderService service {{clock, store, [this](QString ownerId) { return load(this, ownerId); }, device,
        &readingChanges, &accountChanges, [this] { return supportUser; }}};
};

TEST_F(ReadingReminderServiceTest, PlansTheNewestUnfinishedBookAtTheLearnedMinute)
{
    service.bindUser(reader(u"a"_s));
    // Checked before settling: the binding takes effect within the call, while the plan needs the
    // refresh.
    EXPECT_TRUE(service.available());
    settle();
    EXPECT_EQ(service.nextBookTitle(), u"Абай жолы"_s);
    EXPECT_TRUE(service.notificationsAllowed());
    // Thirty days with today as the first, because 20:00 is still ahead at 09:00.
    ASSERT_EQ(lastPlans().size(), 30);
    EXPECT_EQ(lastPlans().first().notificationId, 715000);
    EXPECT_EQ(lastPlans().first().at, localUtc(kToday, 20, 0));
    EXPECT_EQ(lastPlans().first().bookId, u"abai");
    EXPECT_EQ(storedSchedule(u"a"_s)->first(), json::formatIsoUtc(localUtc(kToday, 20, 0)));
    EXPECT_EQ(service.minute(), 1200);
}

TEST_F(ReadingReminderServiceTest, StartsOnceAndUnbindsWhenSupportFollowsAnotherAccount)
{
    service.start();
    service.start();
    service.bindUser(reader(u"a"_s));
    settle();
    // Taken after settling so that the load started by the bind is not counted. Had the second
    // start() subscribed again, the total below would be three more, not two.
    const int before = loads;
    readingChanges.add({});
    runPendingEvents();
    settle();
    EXPECT_EQ(loads, before + 2); // one listener's refresh, then the test's own

    // The events carry no account details here; what decides is the user that the callback
    // returns. The same id keeps the binding, and a different one drops it.
    supportUser = reader(u"a"_s);
    accountChanges.add({});
    runPendingEvents();
    EXPECT_TRUE(service.boundUser().has_value());
    supportUser = reader(u"b"_s);
    accountChanges.add({});
    runPendingEvents();
    EXPECT_FALSE(service.boundUser().has_value());
}

TEST_F(ReadingReminderServiceTest, AnEmptyIdUnbindsCancelsEveryReminderAndKeepsTheRecords)
{
    ReadingReminderPreferences chosen;
    chosen.manualMinute = 450;
    storePreferences(u"a"_s, chosen);
    service.bindUser(reader(u"a"_s));
    settle();
    service.bindUser(reader(QString()));
    EXPECT_FALSE(service.available());
    EXPECT_FALSE(service.boundUser().has_value());
    settle();
    // Cancelling reaches the device as a replacement with an empty list, so the refresh has to run
    // even with nobody bound.
    EXPECT_TRUE(lastPlans().isEmpty());
    EXPECT_FALSE(service.nextBookTitle().has_value());
    EXPECT_EQ(storedPreferences(u"a"_s).manualMinute, 450);
}

TEST_F(ReadingReminderServiceTest, BindingAnotherUserPublishesTheDefaultsBeforeItsRecordLoads)
{
    ReadingReminderPreferences a;
    a.manualMinute = 600;
    storePreferences(u"a"_s, a);
    ReadingReminderPreferences b;
    b.manualMinute = 420;
    storePreferences(u"b"_s, b);
    service.bindUser(reader(u"a"_s));
    settle();
    EXPECT_EQ(service.preferences().manualMinute, 600);

    service.bindUser(reader(u"b"_s));
    // Asserted before the event loop turns again: b's 420 is not loaded yet, and a's 600 must not
    // show in the meantime.
    EXPECT_EQ(service.preferences(), ReadingReminderPreferences());
    EXPECT_FALSE(service.nextBookTitle().has_value());
    EXPECT_FALSE(service.notificationsAllowed());
    settle();
    EXPECT_EQ(service.preferences().manualMinute, 420);
}

TEST_F(ReadingReminderServiceTest, CountsASessionOfAMinuteOnceAndSkipsTodayAfterIt)
{
    service.bindUser(reader(u"a"_s));
    settle();
    const QDateTime start = localUtc(kToday, 8, 40);
    const BookModel book {.id = u"abai"_s, .title = u"Абай жолы"_s};
    // One second short of the minute a session needs to count.
    run(service.recordSession(59, book, start, reader(u"a"_s)));
    EXPECT_TRUE(storedPreferences(u"a"_s).habits.isEmpty());
    // Long enough to count, so the refusal here comes from the user alone.
    run(service.recordSession(600, book, start, reader(u"b"_s))); // not the bound user
    EXPECT_TRUE(storedPreferences(u"a"_s).habits.isEmpty());

    run(service.recordSession(60, book, start, reader(u"a"_s)));
    // The same book and start give the same habit id, so this longer report does not add a second
    // habit.
    run(service.recordSession(75, book, start, reader(u"a"_s)));
    const ReadingReminderPreferences stored = storedPreferences(u"a"_s);
    ASSERT_EQ(stored.habits.size(), 1);
    EXPECT_EQ(stored.habits[0].id, u"abai:"_s + json::formatIsoUtc(start));
    // The minute is that of the session's local start, 8 * 60 + 40 = 520.
    EXPECT_EQ(stored.habits[0].minute, 8 * 60 + 40);
    EXPECT_EQ(stored.lastReadDay, readingLocalDay(clock.nowLocal()));
    // Today is done; tomorrow's and later reminders stay.
    ASSERT_EQ(lastPlans().size(), 29);
    EXPECT_EQ(lastPlans().first().notificationId, 715001);
}

TEST_F(ReadingReminderServiceTest, APassedReminderOfTodayMarksTheDayReminded)
{
    ReadingReminderPreferences chosen;
    chosen.manualMinute = 600;
    storePreferences(u"a"_s, chosen);
    service.bindUser(reader(u"a"_s));
    settle();
    EXPECT_EQ(lastPlans().first().at, localUtc(kToday, 10, 0));

    // At 10:30 today's 10:00 lies behind the clock, so the refresh marks today as reminded and the
    // new plan begins with tomorrow.
    clock.setNowUtcMs(localMs(kToday, QTime(10, 30)));
    settle();
    EXPECT_EQ(storedPreferences(u"a"_s).lastRemindedDay, readingLocalDay(clock.nowLocal()));
    EXPECT_EQ(lastPlans().first().notificationId, 715001);
    EXPECT_EQ(storedSchedule(u"a"_s)->first(), json::formatIsoUtc(localUtc(kToday.addDays(1), 10, 0)));
}

TEST_F(ReadingReminderServiceTest, WithoutPermissionOrAnUnfinishedBookSchedulesNothing)
{
    const struct {
        const char *name;
        bool permission;
        QList<BookContinueReadingEntry> books;
        std::optional<QString> title;
    } rows[] = {
        {"noPermission", false, {entry(u"abai"_s, u"Абай жолы"_s, 0.4, 0)}, u"Абай жолы"_s},
        {"finishedOnly", true, {entry(u"abai"_s, u"Абай жолы"_s, 1.0, 0)}, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        device->permission = row.permission;
        books[u"a"_s] = row.books;
        // An old schedule is put in place first, so that the empty list found afterwards proves it
        // was overwritten.
        runTask(clock, store->setStringList(u"reading.reminder.v1.schedule.a"_s, {u"2025-03-01T19:00:00.000Z"_s}));
        service.bindUser(reader(u"a"_s));
        settle();
        EXPECT_TRUE(lastPlans().isEmpty());
        EXPECT_EQ(storedSchedule(u"a"_s), QStringList());
        // A missing permission stops the scheduling but not the choice of book: the title is still
        // offered, and is absent just when no unfinished book is left.
        EXPECT_EQ(service.nextBookTitle(), row.title);
    }
}

TEST_F(ReadingReminderServiceTest, AnUnchangedPlanIsNotSentAgain)
{
    service.bindUser(reader(u"a"_s));
    settle();
    settle();
    // Three refreshes ask for permission, yet one list reaches the device, because the later plans
    // equal the first.
    EXPECT_EQ(device->replaced.size(), 1);
    EXPECT_EQ(device->allowedAsked, 3); // the bind's refresh and two more
}

TEST_F(ReadingReminderServiceTest, AutomaticAfterAChosenTimeReplansAtTheLearnedMinute)
{
    service.bindUser(reader(u"a"_s));
    settle();
    run(service.updatePreferences({.manualMinute = 450}));
    EXPECT_EQ(service.minute(), 450);
    EXPECT_EQ(lastPlans().first().at, localUtc(kToday.addDays(1), 7, 30)); // 07:30 today has passed
    // Going back to automatic erases the stored manual minute. No habits are recorded, so the
    // minute returns to 1200 and today's 20:00 is ahead again.
    run(service.updatePreferences({.automatic = true}));
    EXPECT_FALSE(storedPreferences(u"a"_s).manualMinute.has_value());
    EXPECT_EQ(service.minute(), 1200);
    EXPECT_EQ(lastPlans().first().at, localUtc(kToday, 20, 0));

    run(service.updatePreferences({.enabled = false}));
    EXPECT_TRUE(lastPlans().isEmpty());
    store->refuseWrites = true;
    // Caught by hand because the message is checked too; the ADD_FAILURE line reports the case
    // where nothing is thrown.
    try {
        run(service.updatePreferences({.enabled = true}));
        ADD_FAILURE() << "a refused write passed";
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), u"Еске салу баптауын сақтау сәтсіз.");
    }
}

TEST_F(ReadingReminderServiceTest, EnableAsksForPermissionAndSwitchesRemindersOn)
{
    EXPECT_FALSE(runTask(clock, service.enable())); // nobody bound
    ReadingReminderPreferences off;
    off.enabled = false;
    storePreferences(u"a"_s, off);
    service.bindUser(reader(u"a"_s));
    settle();
    device->grant = false;
    device->permission = false;
    // A refused permission makes enable() return false and leaves the stored flag off, so the
    // record does not claim reminders that cannot be shown.
    EXPECT_FALSE(runTask(clock, service.enable()));
    EXPECT_FALSE(service.notificationsAllowed());
    EXPECT_FALSE(storedPreferences(u"a"_s).enabled);

    device->grant = true;
    device->permission = true;
    EXPECT_TRUE(runTask(clock, service.enable()));
    EXPECT_TRUE(storedPreferences(u"a"_s).enabled);
    // Today is included again, so switching on also brings a fresh plan and not just a changed
    // flag.
    EXPECT_EQ(lastPlans().size(), 30);
}

TEST_F(ReadingReminderServiceTest, ABindWhileARefreshWaitsStopsItBeforeItSchedules)
{
    // Five seconds of fake time hold a's load open long enough for the second bind to come in
    // between.
    loadTakes = 5s;
    service.bindUser(reader(u"a"_s));
    // Without this turn of the event loop b would be bound before a's refresh had reached its
    // load, and the overlap would not arise.
    runPendingEvents(); // a's refresh now waits for its list
    service.bindUser(reader(u"b"_s));
    settle();
    // Looks through each list the device received, not just the last, since a late plan for a
    // could be replaced by a later one.
    for (const QList<ReadingReminderPlan> &plans : device->replaced) {
        for (const ReadingReminderPlan &plan : plans)
            EXPECT_NE(plan.ownerId, u"a");
    }
    // No value, not an empty list: the stopped refresh did not write a schedule for a at all.
    EXPECT_FALSE(storedSchedule(u"a"_s).has_value());
    EXPECT_EQ(service.boundUser()->id, u"b"_s);
}

} // namespace
