/*
 * Checks the state that chooses what the discovery shelves show and remembers it between runs. A
 * restore reads the stored record, advances the rotation and selects; after that, new inputs, a
 * changed interest, a timer or a direct call may change the selection, which is written back to
 * the store. Ids that were visible go into a history, so that fresher ones come first next time.
 * The fixture drives all of this with a fake clock and a memory store, and the daily copy is
 * fetched through a queue callback that the test controls.
 */
#include "app/platform/http/qt_http_client.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/books/home_discovery_selection.h"
#include "app/services/home/daily_discovery_service.h"
#include "app/services/home/home_discovery_state.h"
#include "app/storage/memory_store.h"
#include "app/utils/async/clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace home_discovery_state_test {
namespace {

const QString kGrowth = HomeDiscoverySelection::kPersonalGrowthShelf;
const QString kKazakh = HomeDiscoverySelection::kKazakhLiteratureShelf;
const QString kWorld = HomeDiscoverySelection::kWorldLiteratureShelf;

BookModel book(const QString &id, const QString &categoryId)
{
    return BookModel {.id = id, .title = id, .categoryId = categoryId};
}

// n books of the world-literature shelf, w1..wn.
QList<BookModel> worldBooks(int n)
{
    QList<BookModel> books;
    for (int i = 1; i <= n; ++i)
        books += book(u"w%1"_s.arg(i), u"cat-alem-adebieti"_s);
    return books;
}

struct Fixture {
    // The state holds callbacks into this fixture, so the fixture must be declared before any
    // state made from it and outlive it.
    FakeClock clock;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    // The state asks for this through a callback, so a test can change it later, but has to call
    // onInterestChanged for the change to take effect.
    std::optional<HomeInterest> interest;
    int refreshes = 0;

    std::unique_ptr<HomeDiscoveryState> make(HomeDiscoveryState::Inputs inputs)
    {
        auto state = std::make_unique<HomeDiscoveryState>(
            store, clock, [this](const auto &, const auto &) { return interest; }, [this] { ++refreshes; },
            std::move(inputs));
        // Tests get the state only after the restore has finished, so the first selection already
        // exists.
        runTask(clock, state->restore());
        return state;
    }
    // Writing is asynchronous, so the pending writes are awaited before the store is read;
    // otherwise an older record could be seen.
    QJsonObject stored(HomeDiscoveryState &state)
    {
        runTask(clock, state.persisted());
        return QJsonDocument::fromJson(store->getString(HomeDiscoveryState::kStoreKey).value_or(QString()).toUtf8())
            .object();
    }
};

TEST(HomeDiscoveryState, StoredRotationCarriesOverAndABrokenRecordIsIgnored)
{
    const struct {
        const char *name;
        std::optional<QString> record;
        int rotation;
    } rows[] = {
        {"none", std::nullopt, 1},
        {"storedFive", uR"({"rotation":5,"shelves":{}})"_s, 6},
        {"noShelvesObject", uR"({"rotation":5,"shelves":[]})"_s, 1},
        {"notJson", u"{"_s, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture fixture;
        if (row.record)
            runTask(fixture.clock, fixture.store->setString(HomeDiscoveryState::kStoreKey, *row.record));
        const auto state = fixture.make({.books = worldBooks(3)});
        EXPECT_TRUE(state->isRestored());
        EXPECT_EQ(state->rotation(), row.rotation);
        EXPECT_EQ(state->selection().value(kWorld).size(), 3);
    }
}

TEST(HomeDiscoveryState, IdsShownBeforeARestartComeAfterFresherOnes)
{
    Fixture fixture;
    QStringList shownBefore;
    {
        const auto first = fixture.make({.books = worldBooks(10)});
        shownBefore = first->selection().value(kWorld).mid(0, first->visibleLimit(kWorld));
        ASSERT_EQ(shownBefore.size(), 3);
        fixture.stored(*first);
    }
    // Seven of the ten books have not been visible, more than the three places need, so none of
    // the earlier ones may appear there. They can still be among the other picks.
    const auto next = fixture.make({.books = worldBooks(10)});
    const QStringList visible = next->selection().value(kWorld).mid(0, next->visibleLimit(kWorld));
    for (const QString &id : shownBefore)
        EXPECT_FALSE(visible.contains(id)) << id.toStdString();
    EXPECT_EQ(next->selection().value(kWorld).size(), 8) << "one row keeps eight picks";

    // A pool no larger than the visible limit still shows every book.
    Fixture small;
    {
        const auto first = small.make({.books = worldBooks(3)});
        small.stored(*first);
    }
    // All three books are in the history now, so the history may only push books back and not
    // exclude them. The list is sorted because the order is not what is checked.
    const auto again = small.make({.books = worldBooks(3)});
    QStringList all = again->selection().value(kWorld);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (QStringList {u"w1"_s, u"w2"_s, u"w3"_s}));
}

TEST(HomeDiscoveryState, LiteratureInterestDoublesItsRowsAndRepicksTheDailyBook)
{
    Fixture fixture;
    // This is the only book of the growth shelf, so the daily pick under the first interest can be
    // foreseen.
    QList<BookModel> books {book(u"g1"_s, u"37b9ce3d-17e9-4fb9-b6c1-6ebd9f83a000"_s)};
    fixture.interest = HomeInterest::PersonalDevelopment;
    books += worldBooks(20);
    const auto state = fixture.make({.books = books});
    EXPECT_EQ(state->selection().value(u"daily"_s), QStringList {u"g1"_s});
    // The growth shelf has two rows by default and doubles to four; the world shelf has one and
    // doubles to two once the interest is literature.
    EXPECT_EQ(state->bookRows(kGrowth), 4);
    EXPECT_EQ(state->bookRows(kWorld), 1);

    fixture.interest = HomeInterest::Literature;
    state->onInterestChanged();
    EXPECT_EQ(state->bookRows(kGrowth), 2);
    EXPECT_EQ(state->bookRows(kWorld), 2);
    EXPECT_EQ(state->bookRows(kKazakh), 2);
    // Two rows of three columns make six visible books. The picks double along with the rows, from
    // 8 to 16, which the twenty books can fill.
    EXPECT_EQ(state->visibleLimit(kWorld), 6);
    ASSERT_EQ(state->selected(u"daily"_s).size(), 1);
    EXPECT_TRUE(state->selected(u"daily"_s)[0].id.startsWith(u'w'));
    EXPECT_EQ(state->selection().value(kWorld).size(), 16);
}

TEST(HomeDiscoveryState, ARemovedBookLeavesItsShelfWithoutARotation)
{
    Fixture fixture;
    HomeDiscoveryState::Inputs inputs {.books = worldBooks(12)};
    const auto state = fixture.make(inputs);
    const QStringList before = state->selection().value(kWorld);
    ASSERT_EQ(before.size(), 8);
    // The lambda compares with before, which is a copy, so the later change of the selection does
    // not affect it.
    inputs.books.removeIf([&](const BookModel &each) { return each.id == before[2]; });
    state->setInputs(inputs);
    const QStringList after = state->selection().value(kWorld);
    QStringList kept = before;
    kept.removeAt(2);
    // The remaining seven move up without changing order, and one of the four books not picked
    // before fills the free place at the end. A new selection would have reshuffled what the
    // reader is looking at.
    EXPECT_EQ(after.mid(0, 7), kept);
    EXPECT_EQ(after.size(), 8);
    EXPECT_FALSE(before.contains(after[7]));
    EXPECT_EQ(state->rotation(), 1);
}

TEST(HomeDiscoveryState, EveryThreeHoursTheShelvesRotateAndTheHomeRefreshes)
{
    Fixture fixture;
    const auto state = fixture.make({.books = worldBooks(12)});
    const QStringList before = state->selection().value(kWorld).mid(0, 3);
    // Stopping one second short shows that the timer does not fire early.
    fixture.clock.advance(std::chrono::seconds(HomeDiscoveryState::kRotationSeconds) - 1s);
    EXPECT_EQ(fixture.refreshes, 0);
    fixture.clock.advance(1s);
    EXPECT_EQ(fixture.refreshes, 1);
    EXPECT_EQ(state->rotation(), 2);
    const QStringList after = state->selection().value(kWorld).mid(0, 3);
    // The visible three have gone into the history, and nine of the twelve books are left to take
    // their places.
    for (const QString &id : before)
        EXPECT_FALSE(after.contains(id)) << id.toStdString();
    EXPECT_EQ(fixture.clock.pendingTimerCount(), 1) << "the next rotation is scheduled";

    // A refresh tick that differs from the last one rotates through setInputs. It does not call
    // the refresh callback, so the count stays at 1.
    HomeDiscoveryState::Inputs ticked {.books = worldBooks(12), .refreshTick = 1};
    state->setInputs(ticked);
    EXPECT_EQ(state->rotation(), 3) << "a resume tick rotates";
    EXPECT_EQ(fixture.refreshes, 1);
}

// Writes that take longer the earlier they start: without ordering the first would land last.
class SlowingStore : public MemoryStore {
public:
    explicit SlowingStore(Clock &clock)
        : m_clock(clock)
    {
    }
    // The key and value are taken by value because the coroutine is suspended before it uses them,
    // when a caller's strings may be gone.
    QCoro::Task<bool> setString(QString key, QString value) override
    {
        // The first write waits 10 seconds, the second 9, and so on down to 1. Three writes
        // started together would land in reverse, with the oldest record last.
        const auto wait = std::chrono::seconds(std::max(1, 10 - m_calls++));
        QCoro::Task<> pause = m_clock.delay(wait);
        co_await std::move(pause);
        QCoro::Task<bool> writing = MemoryStore::setString(key, value);
        co_return co_await std::move(writing);
    }

private:
    // Held by reference, so the clock must outlive the store and its pending writes.
    Clock &m_clock;
    int m_calls = 0;
};

TEST(HomeDiscoveryState, AnOlderSelectionNeverOverwritesANewerOne)
{
    Fixture fixture;
    auto slow = std::make_shared<SlowingStore>(fixture.clock);
    fixture.store = slow;
    const auto state = fixture.make({.books = worldBooks(12)});
    // The restore and the two rotations give three records, and only the one with rotation 3 may
    // remain. Writes that ran side by side would leave an older one behind.
    state->rotate();
    state->rotate();
    const QJsonObject record = fixture.stored(*state);
    EXPECT_EQ(record.value(u"rotation"_s).toInt(), 3);
    // The stored ids must match the live selection in order too, since the lists are compared
    // element by element.
    EXPECT_EQ(record.value(u"shelves"_s).toObject().value(kWorld).toVariant().toStringList(),
        state->selection().value(kWorld));
    EXPECT_EQ(record.value(u"slot"_s).toString(), HomeDiscoverySelection::slotKey(fixture.clock.nowLocal()));
}

TEST(HomeDiscoveryState, HistoryKeepsTheNewestTwentyFourVisibleIds)
{
    Fixture fixture;
    const auto state = fixture.make({.books = worldBooks(40)});
    // With the first selection these rotations make eleven, each with three visible ids. That is
    // up to 33 ids, more than the history holds, so the limit has to cut the oldest.
    for (int i = 0; i < 10; ++i)
        state->rotate();
    const QJsonObject record = fixture.stored(*state);
    const QStringList history = record.value(u"history"_s).toObject().value(kWorld).toVariant().toStringList();
    EXPECT_EQ(history.size(), HomeDiscoveryState::kHistoryLimit);
    EXPECT_EQ(history.mid(0, 3), state->selection().value(kWorld).mid(0, 3)) << "the visible ids lead";
}

TEST(HomeDiscoveryState, TheDailyCopyFollowsTheOwnerThroughTheQueue)
{
    // Today's records are stored, so the assistant is never asked.
    SessionStandIn session;
    Fixture fixture;
    fixture.store = session.preferences;
    // The day comes from the fake clock, as the records must carry the same day as the state for
    // them to be used.
    const QString day = HomeDiscoverySelection::dayKey(fixture.clock.nowLocal());
    for (const auto &[owner, reason] : {std::pair {u"guest"_s, u"Қонаққа"_s}, std::pair {u"u1"_s, u"Оқырманға"_s}}) {
        const QJsonObject record {{u"day"_s, day}, {u"reasons"_s, QJsonObject {{u"w1"_s, reason}}}};
        runTask(fixture.clock,
            fixture.store->setString(
                u"discovery.daily.v1.books."_s + owner, QString::fromUtf8(QJsonDocument(record).toJson())));
    }
    FakeHttpClient userWire;
    const std::unique_ptr<UserService> users = session.userServiceOver(userWire);
    auto assistant = std::make_shared<AiAssistantService>(
        AiAssistantService::Context {{session.api, session.region, session.deviceIds, session.clock}},
        session.chainOver(std::make_unique<QtHttpClient>()), *users);
    QStringList queued;
    std::vector<std::function<QCoro::Task<>()>> held;
    // While this is true the queue runs a task immediately. Once it is false the task is only kept
    // in held, which lets the test look at the state between the request and its result.
    bool runAtOnce = true;
    HomeDiscoveryState::Inputs inputs {.books = worldBooks(1)};
    // The state is declared after the variables its queue callback captures by reference, so it is
    // destroyed before them.
    auto state = std::make_unique<HomeDiscoveryState>(
        fixture.store, fixture.clock, [](const auto &, const auto &) { return std::nullopt; }, [] {}, inputs);
    state->setDailyCopySource(std::make_shared<DailyDiscoveryService>(fixture.store, assistant),
        [&](QString name, std::function<QCoro::Task<>()> task) -> QCoro::Task<> {
            queued += name;
            if (runAtOnce)
                return task();
            held.push_back(task);
            // The caller gets a task that is already complete although the work has not run, so
            // the state cannot take the queue's answer as proof that the copy has arrived.
            return []() -> QCoro::Task<> { co_return; }();
        });
    runTask(fixture.clock, state->restore());
    // No owner key was set, so the name uses guest. Owner and day are both part of the name, which
    // keeps requests for different owners apart.
    EXPECT_EQ(queued, QStringList {u"daily-copy:guest:"_s + day});
    EXPECT_EQ(state->dailyCopy().reasons.value(u"w1"_s), u"Қонаққа"_s);

    inputs.ownerKey = u"u1"_s;
    runAtOnce = false;
    // The owner changes while the queue holds work back. The guest's text has to go before the new
    // one is there, or it would be shown to another owner in the meantime.
    state->setInputs(inputs);
    EXPECT_EQ(queued.size(), 2);
    EXPECT_FALSE(state->dailyCopy().hasAny()) << "the previous owner's copy is cleared at once";
    ASSERT_EQ(held.size(), 1u);
    runTask(fixture.clock, held[0]());
    EXPECT_EQ(state->dailyCopy().reasons.value(u"w1"_s), u"Оқырманға"_s);

    // The inputs are unchanged, so this call must not ask for the same copy again.
    state->setInputs(inputs);
    EXPECT_EQ(queued.size(), 2) << "the same owner and day is not queued again";
}

// Fixed fault: the first selection was made before the interest profile had been read.
TEST(HomeDiscoveryState, TheRestoreWaitsForTheInterestProfile)
{
    Fixture fixture;
    auto state = std::make_unique<HomeDiscoveryState>(
        fixture.store, fixture.clock, [&fixture](const auto &, const auto &) { return fixture.interest; }, [] {},
        HomeDiscoveryState::Inputs {.books = worldBooks(3)});
    // The interest is set only at the end of this one-second wait, so a selection made any earlier
    // would read no interest.
    QCoro::Task<> restoring = state->restore([&fixture]() -> QCoro::Task<> {
        co_await fixture.clock.delay(1s);
        fixture.interest = HomeInterest::Literature;
    });
    // Halfway through the wait the state must not report itself restored, since nothing has been
    // selected with the right profile yet.
    fixture.clock.advance(500ms);
    EXPECT_FALSE(state->isRestored());
    fixture.clock.advance(500ms);
    runTask(fixture.clock, std::move(restoring));
    EXPECT_TRUE(state->isRestored());
    EXPECT_EQ(state->interest(), HomeInterest::Literature) << "the profile read is the one the selection uses";
}

// Summaries are selected by their "course_"/"upload_" id; a server id prefers either summary it names.
TEST(HomeDiscoveryState, TheSummaryShelfSelectsByCourseAndUploadIds)
{
    Fixture fixture;
    HomeDiscoveryState::Inputs inputs;
    // Five courses and five uploads make ten summaries, more than the six that are selected, so
    // the recommended ones do not lead merely because everything fits.
    for (int i = 1; i <= 5; ++i)
        inputs.mediaSummaries += MediaBookSummary(Course {.courseId = u"c%1"_s.arg(i), .title = u"C"_s});
    for (int i = 1; i <= 5; ++i)
        inputs.mediaSummaries += MediaBookSummary(UploadedMediaItem {.id = u"u%1"_s.arg(i), .mediaType = u"audio"_s});
    // These ids carry no prefix. Each is matched against both kinds of summary: u4 leads to
    // upload_u4 and c3 to course_c3, in the order given here.
    inputs.recommendedMediaIds = {u"u4"_s, u"c3"_s};
    const auto state = fixture.make(inputs);
    const QStringList ids = state->selection().value(HomeDiscoveryState::kSummaryShelf);
    ASSERT_EQ(ids.size(), 6);
    EXPECT_EQ(ids.mid(0, 2), (QStringList {u"upload_u4"_s, u"course_c3"_s}));
    // The ids are turned back into summaries here, and none may be lost or moved on the way.
    const QList<MediaBookSummary> shown = state->selectedSummaries();
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown[0].id(), u"upload_u4"_s);

    // A summary that leaves the list leaves the shelf; the rest keep their places.
    inputs.mediaSummaries.removeIf([](const MediaBookSummary &each) { return each.id() == u"upload_u4"_s; });
    state->setInputs(inputs);
    const QStringList after = state->selection().value(HomeDiscoveryState::kSummaryShelf);
    // Only the first five places are compared, as another summary may move up into the place at
    // the end.
    EXPECT_EQ(after.mid(0, 5), ids.mid(1, 5));
    EXPECT_FALSE(after.contains(u"upload_u4"_s));

    // The visible part is rows x media columns: a rotation moves exactly that part to "previous".
    state->setMediaColumns(3);
    EXPECT_EQ(state->visibleLimit(HomeDiscoveryState::kSummaryShelf), 3);
    // The interest doubles the single row, so two rows of three columns make six visible. The
    // selection grows to nine, which is every summary left after the removal.
    fixture.interest = HomeInterest::MediaSummary;
    state->onInterestChanged();
    EXPECT_EQ(state->visibleLimit(HomeDiscoveryState::kSummaryShelf), 6);
    EXPECT_EQ(state->selection().value(HomeDiscoveryState::kSummaryShelf).size(), 9);
}

} // namespace
} // namespace home_discovery_state_test
