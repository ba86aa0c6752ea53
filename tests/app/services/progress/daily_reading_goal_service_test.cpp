/*
 * Checks the record of daily reading time: which sessions enter it, whose record it is, and what a
 * write does to older ones. A report passes through the token reader, which decides the owner,
 * then through a read, a merge and a write of one JSON text per owner. Reports are chained,
 * because that read and write would otherwise overlap and lose data. The cases seed raw JSON to
 * reach states the service would not write itself, and compare the stored JSON afterwards.
 */
#include "app/services/progress/daily_reading_goal_service.h"
#include "app/services/progress/store_write_error.h"
#include "app/utils/json/json.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QDateTime kSessionStart = QDateTime::fromMSecsSinceEpoch(1735686000250, Qt::UTC); // 2024-12-31T23:00:00.250Z
// A session is keyed by type, id and start in UTC with milliseconds; two reports belong to the
// same session only if all three agree.
const QString kSession = u"book:b1:2024-12-31T23:00:00.250Z"_s;

// The reader's side: a token in the secure store, a scratch store and the fake clock.
struct GoalDesk {
    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    std::optional<QString> token;
    std::chrono::milliseconds tokenTakes = 0ms;
    // The service takes the store and the clock, so it is declared after them. The lambda holds
    // this, so a desk has to stay where it was built.
    DailyReadingGoalService service {store, clock, [this] { return readToken(this); }};

    // The desk comes in as a parameter because a coroutine keeps its parameters in its own frame;
    // captures of a lambda coroutine would live only as long as the lambda object.
    static QCoro::Task<std::optional<QString>> readToken(GoalDesk *desk)
    {
        // The wait is on the fake clock, so a slow secure store costs no real time; the default is
        // 0 ms.
        co_await desk->clock.delay(desk->tokenTakes);
        co_return std::optional<QString>(desk->token);
    }

    QString today() const { return DailyReadingGoalService::dayKey(clock.nowLocal().date()); }
    void record(qint64 seconds, const QString &type = u"book"_s, const QString &id = u"b1"_s)
    {
        runTask(clock, service.recordSessionProgress(id, type, seconds, kSessionStart));
    }
    // The stored record of the owner, or null.
    ordered_json stored(const QString &owner = u"guest"_s) const
    {
        const std::optional<QString> text = store->getString(u"daily_reading.progress.v1."_s + owner);
        // Text that does not parse gives the same null as a missing record, so a case that must
        // tell them apart has to look at the store itself.
        return text ? json::parse(text->toStdString()).value_or(ordered_json()) : ordered_json();
    }
    void storeRaw(const QString &owner, const QString &text)
    {
        runTask(clock, store->setString(u"daily_reading.progress.v1."_s + owner, text));
    }
};

// ordered_json keeps insertion order, so the entries are listed in the order in which the record
// is expected to hold them.
ordered_json sessions(std::initializer_list<std::pair<QString, qint64>> entries)
{
    ordered_json object = ordered_json::object();
    for (const auto &[key, seconds] : entries)
        object[key.toStdString()] = seconds;
    return object;
}

// Both reports are started before either is awaited. A QCoro task runs from the call to its first
// suspension, so the second begins while the first is still waiting for the token.
QCoro::Task<> twoReportsTogether(DailyReadingGoalService *service)
{
    QCoro::Task<> longer = service->recordSessionProgress(u"b1"_s, u"book"_s, 60, kSessionStart);
    QCoro::Task<> shorter = service->recordSessionProgress(u"b1"_s, u"book"_s, 40, kSessionStart);
    co_await std::move(longer);
    co_await std::move(shorter);
}

} // namespace

TEST(DailyReadingGoalService, RecordsSessionsOfFiveSecondsUpToSixHours)
{
    // The limits are inclusive: 5 s is stored and 4 s is not, while 30000 s is cut to 21600, which
    // is 6 * 3600. Type and id are trimmed and the type is put in lower case, so " Book " and " b1
    // " give the same key as the plain names.
    const struct {
        const char *name;
        qint64 seconds;
        QString type;
        QString id;
        std::optional<qint64> stored;
    } rows[] = {
        {"4 s", 4, u"book"_s, u"b1"_s, std::nullopt},
        {"5 s", 5, u"book"_s, u"b1"_s, 5},
        {"30000 s", 30000, u"book"_s, u"b1"_s, 21600},
        {"capital type", 9, u" Book "_s, u" b1 "_s, 9},
        {"blank type", 9, u"  "_s, u"b1"_s, std::nullopt},
        {"blank id", 9, u"book"_s, u" "_s, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        GoalDesk desk;
        desk.record(row.seconds, row.type, row.id);
        if (!row.stored) {
            // Counting writes is stricter than looking for a record: a rejected report may not
            // touch the store at all.
            EXPECT_EQ(desk.store->writes, 0);
            continue;
        }
        ordered_json expected = ordered_json::object();
        expected["date"] = desk.today();
        expected["sessions"] = sessions({{kSession, *row.stored}});
        EXPECT_EQ(desk.stored(), expected);
    }
}

TEST(DailyReadingGoalService, KeepsTheLongestReportOfASession)
{
    GoalDesk desk;
    int changes = 0;
    const Subscription subscription = desk.service.changes().listen([&](const std::monostate &) { ++changes; });
    desk.record(40);
    // A report carries the total of its session so far, not an addition: 25 after 40 changes
    // nothing, and 60 replaces 40 instead of making 100.
    desk.record(25);
    EXPECT_EQ(desk.stored()["sessions"], sessions({{kSession, 40}}));
    desk.record(60);
    EXPECT_EQ(desk.stored()["sessions"], sessions({{kSession, 60}}));
    desk.record(30, u"article"_s, u"a7"_s);
    EXPECT_EQ(desk.stored()["sessions"], sessions({{kSession, 60}, {u"article:a7:2024-12-31T23:00:00.250Z"_s, 30}}));
    // Changes are delivered through the event loop, so it has to run before the count is read.
    // Four reports give three events, as the 25 s one altered nothing.
    runPendingEvents();
    EXPECT_EQ(changes, 3);
}

TEST(DailyReadingGoalService, ReportsIssuedTogetherRunOneAfterTheOther)
{
    GoalDesk desk;
    desk.tokenTakes = 1s; // both would read the empty record before either wrote, were they not chained
    runTask(desk.clock, twoReportsTogether(&desk.service));
    // The shorter report runs second and must find the 60 already stored; starting from an empty
    // record it would leave 40.
    EXPECT_EQ(desk.stored()["sessions"], sessions({{kSession, 60}}));
}

TEST(DailyReadingGoalService, ANewDayAndUnreadableSessionsStartAfresh)
{
    GoalDesk desk;
    const QString yesterday = DailyReadingGoalService::dayKey(desk.clock.nowLocal().date().addDays(-1));
    // The record has a single date, so a report on another day drops the old sessions instead of
    // adding to them.
    desk.storeRaw(u"guest"_s, u"{\"date\":\"%1\",\"sessions\":{\"book:b9:x\":500}}"_s.arg(yesterday));
    desk.record(7);
    EXPECT_EQ(desk.stored()["sessions"], sessions({{kSession, 7}}));

    // Entries are judged one by one: the negative number, the word, the fraction and the blank key
    // are dropped, the text "15" becomes 15, and 99999 is cut to 21600. The new session is
    // appended after the survivors.
    desk.storeRaw(u"guest"_s,
        u"{\"date\":\"%1\",\"sessions\":{\"neg\":-3,\"word\":\"abc\",\"real\":12.5,\" \":8,\"text\":\"15\",\"big\":99999}}"_s
            .arg(desk.today()));
    desk.record(7);
    EXPECT_EQ(desk.stored()["sessions"], sessions({{u"text"_s, 15}, {u"big"_s, 21600}, {kSession, 7}}));

    // Valid JSON that is not an object counts as an empty record and does not make the report
    // fail.
    desk.storeRaw(u"guest"_s, u"[1, 2]"_s);
    desk.record(8);
    EXPECT_EQ(desk.stored()["sessions"], sessions({{kSession, 8}}));
}

TEST(DailyReadingGoalService, TheOwnerKeyIsTheTokensHashOrGuest)
{
    // The token is trimmed before hashing and a blank one counts as none. The hash is written as
    // eight hex digits, so its leading zeros must be kept or the key would differ.
    const struct {
        const char *name;
        std::optional<QString> token;
        QString owner;
    } rows[] = {
        {"no token", std::nullopt, u"guest"_s},
        {"blank token", u"  "_s, u"guest"_s},
        {"token, trimmed", u" abc "_s, u"1a47e90b"_s},
        {"hash with leading zeros", u"cfx"_s, u"0076912c"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        GoalDesk desk;
        desk.token = row.token;
        desk.record(6);
        EXPECT_EQ(desk.stored(row.owner)["sessions"], sessions({{kSession, 6}}));
    }
}

TEST(DailyReadingGoalService, AWriteRemovesTheRecordsOfEarlierDaysAndTokens)
{
    GoalDesk desk;
    const QString yesterday = DailyReadingGoalService::dayKey(desk.clock.nowLocal().date().addDays(-1));
    const QString todays = u"{\"date\":\"%1\",\"sessions\":{\"book:b2:x\":50}}"_s.arg(desk.today());
    desk.storeRaw(u"deadbeef"_s, u"{\"date\":\"%1\",\"sessions\":{}}"_s.arg(yesterday));
    // This record has no readable date, so it cannot be shown to be today's and is removed with
    // yesterday's.
    desk.storeRaw(u"0badf00d"_s, u"not json"_s);
    desk.storeRaw(u"guest"_s, todays);
    // A key outside the record prefix, to show that the clean-up does not reach other progress
    // data in the same store.
    runTask(desk.clock, desk.store->setDouble(u"reading_progress_b1"_s, 0.5));
    // The owner changes from guest to the hash of this token, so the report is written beside the
    // guest's record and not into it.
    desk.token = u"abc"_s;

    desk.record(6);

    EXPECT_FALSE(desk.store->getString(u"daily_reading.progress.v1.deadbeef"_s).has_value());
    EXPECT_FALSE(desk.store->getString(u"daily_reading.progress.v1.0badf00d"_s).has_value());
    // Today's record of another owner survives as the identical text; only its date protects it.
    EXPECT_EQ(desk.store->getString(u"daily_reading.progress.v1.guest"_s), todays);
    EXPECT_EQ(desk.store->getDouble(u"reading_progress_b1"_s), 0.5);
    EXPECT_EQ(desk.stored(u"1a47e90b"_s)["sessions"], sessions({{kSession, 6}}));
}

TEST(DailyReadingGoalService, ARefusedWriteFailsItsCallerOnly)
{
    GoalDesk desk;
    desk.store->refuseWrites = true;
    // The failure reaches the caller that waited for it. The next report is queued behind the
    // failed one and must still run, or one refusal would stop recording for good.
    EXPECT_THROW(desk.record(10), StoreWriteError);
    desk.store->refuseWrites = false;
    desk.record(9);
    EXPECT_EQ(desk.stored()["sessions"], sessions({{kSession, 9}}));
}
