/*
 * Checks how a reader's place in one book is loaded, restored, saved and reported, with a fake
 * clock so that no real time passes. PlaceFixture builds the controller over fakes: a test seeds
 * the store and the scroll metrics, opens the book, and then restores, scrolls or turns pages.
 * Restores and saves are partly queued, so they run only when a test advances the clock or runs a
 * task. The outcome is read back from the store, from the lists the fake services and the fake
 * scroll keep, and from the controller's getters.
 */
#include "app/controllers/reader/reading_place_controller.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/services/reader/reading_session.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_reading_place_services.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A gate on saving that a test can close and open after the book is open, because the controller
// asks for the flag again at save time.
class ExportingState : public ReaderEditingState {
public:
    bool exporting = false;
    bool isExportingOrCapturing() const override { return exporting; }
};

// One open book with its place loaded; content ready unless a test says otherwise.
struct PlaceFixture {
    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    std::shared_ptr<FakeReadingPlaceServices> services = std::make_shared<FakeReadingPlaceServices>();
    ReadingSession session {clock, [] {}};
    ExportingState editing;
    FakeReaderScroll scroll;
    // Read through a callback whenever the controller asks, so a test can switch accounts after
    // open() without building a new controller.
    std::optional<QString> owner;
    // Declared last and so destroyed first, while the clock, session, editing state and scroll it
    // was given are still alive.
    std::unique_ptr<ReadingPlaceController> place;

    PlaceFixture() { session.setContentLoaded(true); }

    // Stored values have to be seeded before this call, because the progress load runs to its end
    // here. The returned reference stays valid only until the next open() or the end of the
    // fixture.
    ReadingPlaceController &open()
    {
        BookModel book;
        book.id = u"b1"_s;
        book.categoryId = u"c7"_s;
        place = std::make_unique<ReadingPlaceController>(book,
            ReadingPlaceController::Dependencies {clock, store, services, session, editing, [] { return true; },
                [] { return true; }, [this] { return owner; },
                [] {
                    return std::pair {18.0, 1.5};
                }});
        place->setScrollPort(&scroll);
        place->beginLoad();
        runTask(clock, place->loadReadingProgress());
        return *place;
    }

    // Scroll mode with the restore finished at the top of content `extent` high.
    ReadingPlaceController &openScrolled(double extent)
    {
        // The three numbers are the position, the largest offset and the height of the view.
        scroll.now = {0, extent, 800};
        open();
        place->restoreBookScrollPosition();
        // The restore is queued, not done inside the call; without this turn of the clock it would
        // still be under way when the test starts scrolling.
        clock.advance(0ms);
        return *place;
    }

    // Moves the view to a share of the extent and waits for one save: 0.41 of an extent of 1000
    // puts the view at 410.
    void saveAtShare(double share, bool force = false)
    {
        scroll.now.pixels = share * scroll.now.maxExtent;
        runTask(clock, place->saveReadingProgress(force));
    }

    void openPaged(int pageCount)
    {
        // Has to be stored before open(), since the load decides the mode from it.
        store->setBool(u"book_page_turn_mode_b1"_s, true);
        open();
        QList<QList<int>> pages;
        // Three consecutive segments a page, so page 4 holds segments 12, 13 and 14.
        for (int i = 0; i < pageCount; ++i)
            pages.append({i * 3, i * 3 + 1, i * 3 + 2});
        place->setBookPages(pages);
        place->restoreBookPagePosition();
    }
};

} // namespace

// The rows fix an order of precedence: the book's own flag, then a stored scroll offset (scroll
// mode), then a stored page position (page mode), then the global flag, and scroll mode when
// nothing is stored.
TEST(ReadingPlaceController, LoadsTheModeFromWhatIsStored)
{
    const struct {
        const char *name;
        std::optional<bool> bookMode;
        std::optional<double> offset;
        bool pagePosition;
        std::optional<bool> globalMode;
        bool pageMode;
    } rows[] = {
        {"firstOpening", {}, {}, false, {}, false},
        {"globalPageMode", {}, {}, false, true, true},
        {"offsetBeatsPagePosition", {}, 1200.0, true, true, false},
        {"pagePositionAlone", {}, {}, true, false, true},
        {"bookFlagWins", true, 1200.0, false, false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PlaceFixture fixture;
        // The optionals are tested for presence, so a row's false is written as false and an empty
        // one leaves the key absent.
        if (row.bookMode)
            fixture.store->setBool(u"book_page_turn_mode_b1"_s, *row.bookMode);
        if (row.offset)
            fixture.store->setDouble(u"scroll_position_b1"_s, *row.offset);
        if (row.pagePosition)
            fixture.store->setInt(u"book_page_position_b1"_s, 3);
        if (row.globalMode)
            fixture.store->setBool(u"global_book_page_turn_mode"_s, *row.globalMode);
        EXPECT_EQ(fixture.open().isBookPageTurnMode(), row.pageMode);
        EXPECT_TRUE(fixture.place->progressLoaded());
    }
}

// The saved offset lies beyond what is laid out so far. The restore goes as far as it can, tries
// again after 80 ms, and ends once the extent has stopped growing; until then scroll tracking
// stays suppressed.
TEST(ReadingPlaceController, Restores5000Into3000RetryingWhileTheExtentGrows)
{
    PlaceFixture fixture;
    fixture.store->setDouble(u"scroll_position_b1"_s, 5000);
    fixture.scroll.now = {0, 3000, 800};
    ReadingPlaceController &place = fixture.open();
    place.restoreBookScrollPosition();
    // The first attempt runs without delay and lands on the smaller of 5000 and 3000.
    fixture.clock.advance(0ms);
    EXPECT_EQ(fixture.scroll.jumps, QList<double> {3000});
    EXPECT_TRUE(place.suppressScrollTracking());

    // The extent has grown since the last attempt, so the restore moves on to 4000 and cannot yet
    // call itself finished.
    fixture.scroll.now.maxExtent = 4000;
    fixture.clock.advance(80ms);
    EXPECT_EQ(fixture.scroll.jumps.last(), 4000);
    EXPECT_TRUE(place.suppressScrollTracking());

    fixture.clock.advance(80ms); // the same extent twice: it stays there
    EXPECT_FALSE(place.suppressScrollTracking());
    EXPECT_EQ(place.scrollOffset(), 4000);
    // The share is taken of the extent reached, 4000 / 4000, not of the stored 5000.
    EXPECT_EQ(place.scrollFraction(), 1.0);
    // A settled restore must leave no retry behind, or it could later pull the reader back.
    EXPECT_EQ(fixture.clock.pendingTimerCount(), 0);
}

// With no list attached there is nothing to jump in. Retries are 80 ms apart, so after 29 of them
// (2320 ms) it is still trying, and at 2400 ms it gives up and lets tracking resume.
TEST(ReadingPlaceController, GivesUpARestoreAfterThirtyRetriesWithoutALayout)
{
    PlaceFixture fixture;
    fixture.store->setDouble(u"scroll_position_b1"_s, 5000);
    fixture.scroll.attached = false;
    ReadingPlaceController &place = fixture.open();
    place.restoreBookScrollPosition();
    fixture.clock.advance(29 * 80ms);
    EXPECT_TRUE(place.suppressScrollTracking());
    fixture.clock.advance(80ms);
    EXPECT_FALSE(place.suppressScrollTracking());
}

// Progress in page mode is the page index over the last index, so page 4 of 0 to 9 gives 4/9.
// Reaching the last page counts as 0.99 until the reader has stayed there eight seconds.
TEST(ReadingPlaceController, PageModeSavesPageShareAndTheLastPageSettlesAfterEightSeconds)
{
    PlaceFixture fixture;
    fixture.openPaged(10);
    ReadingPlaceController &place = *fixture.place;
    place.onPageChanged(4);
    fixture.clock.advance(0ms);
    ASSERT_EQ(fixture.services->progressUpdates.size(), 1);
    EXPECT_DOUBLE_EQ(fixture.services->progressUpdates.last(), 4.0 / 9.0);
    EXPECT_EQ(fixture.store->getInt(u"book_page_position_b1"_s), 4);
    // The first segment of page 4: 4 * 3 = 12.
    EXPECT_EQ(fixture.store->getInt(u"book_page_segment_b1"_s), 12);

    place.onPageChanged(9);
    fixture.clock.advance(0ms);
    EXPECT_DOUBLE_EQ(fixture.services->progressUpdates.last(), 0.99);
    // One second short of the eight: a save now must still write 0.99.
    fixture.clock.advance(7s);
    runTask(fixture.clock, place.saveReadingProgress());
    EXPECT_DOUBLE_EQ(place.book().readingProgress, 0.99);
    fixture.clock.advance(1s);
    runTask(fixture.clock, place.saveReadingProgress());
    EXPECT_DOUBLE_EQ(fixture.services->progressUpdates.last(), 1.0);
}

// The last index is 0 here, so dividing index by last index has no meaning; the share has to come
// out as 0, not as 0.99 for being on the last page.
TEST(ReadingPlaceController, ASinglePageBookSavesProgressZero)
{
    PlaceFixture fixture;
    fixture.openPaged(1);
    runTask(fixture.clock, fixture.place->saveReadingProgress(true));
    EXPECT_EQ(fixture.place->book().readingProgress, 0.0);
}

TEST(ReadingPlaceController, ReportsInterestAndRecommendationsOnlyForLargeSteps)
{
    PlaceFixture fixture;
    fixture.openScrolled(1000);
    fixture.clock.advance(15s);
    fixture.saveAtShare(0.41);
    // 48 is 7 points past the 41 reported before, too small a step. The next save at 51 does
    // report, being 10 points past 41: the step is measured from the last report, not from the
    // last save.
    fixture.saveAtShare(0.48);
    ASSERT_EQ(fixture.services->events.size(), 1);
    EXPECT_EQ(fixture.services->interests.size(), 1); // 41 % is past 25 %
    fixture.saveAtShare(0.51);
    ASSERT_EQ(fixture.services->events.size(), 2);
    EXPECT_EQ(fixture.services->events.last().type, u"read_progress"_s);
    EXPECT_EQ(fixture.services->events.last().percent, 51);
    EXPECT_EQ(fixture.services->events.last().metadata["categoryId"], "c7");
    EXPECT_EQ(fixture.services->interests.last().weight, 2);
    // 95 % is reported as a completion instead of ordinary progress, and its interest record
    // weighs 3 instead of 2.
    fixture.saveAtShare(0.95);
    EXPECT_EQ(fixture.services->events.last().type, u"complete"_s);
    EXPECT_EQ(fixture.services->interests.last().weight, 3);
    fixture.saveAtShare(0.96); // from 90 % every change reports
    EXPECT_EQ(fixture.services->events.size(), 4);
    EXPECT_EQ(fixture.place->lastTrackedPercent(), 96);
}

// Three points are fewer than the seven that went unreported in the test above, but here no
// earlier report exists to measure from. The interest record is left out because 3 % is below 25
// %.
TEST(ReadingPlaceController, AFirstSmallChangeReportsWithoutAnInterestRecord)
{
    PlaceFixture fixture;
    fixture.openScrolled(1000);
    fixture.clock.advance(12s);
    fixture.saveAtShare(0.03);
    ASSERT_EQ(fixture.services->events.size(), 1);
    EXPECT_EQ(fixture.services->events.first().type, u"read_progress"_s);
    EXPECT_TRUE(fixture.services->interests.isEmpty());
}

// Both conditions are needed: at 44 s the share of 85 % is enough but the time is not, and one
// second later a save at 86 % pushes.
TEST(ReadingPlaceController, PushesTheJourneyOnceAtEightyPercentAfter45SecondsAndAgainAfterAFailure)
{
    PlaceFixture fixture;
    fixture.openScrolled(1000);
    fixture.clock.advance(44s);
    fixture.saveAtShare(0.85);
    EXPECT_TRUE(fixture.services->pushes.isEmpty());
    fixture.clock.advance(1s);
    // Scripts the coming push to fail.
    fixture.services->pushAnswers = {false};
    fixture.saveAtShare(0.86);
    fixture.clock.advance(0ms);
    EXPECT_EQ(fixture.services->pushes, QList<qint64> {86});
    // A failed push must not set the flag, since the flag is what stops later saves from pushing
    // again.
    EXPECT_FALSE(fixture.place->readProgressPushed());
    fixture.saveAtShare(0.87);
    fixture.clock.advance(0ms);
    fixture.saveAtShare(0.9);
    fixture.clock.advance(0ms);
    // The push at 87 went through, so the save at 90 adds none.
    EXPECT_EQ(fixture.services->pushes, (QList<qint64> {86, 87}));
}

TEST(ReadingPlaceController, HandsSessionsOfSixtySecondsToRemindersForTheSameOwner)
{
    PlaceFixture fixture;
    fixture.owner = u"u1"_s;
    fixture.openScrolled(1000);
    // Saves compare this owner with the one signed in at that moment before handing over reading
    // time.
    fixture.place->setLoadedOwner(u"u1"_s);
    fixture.session.start();
    fixture.clock.advance(59s);
    fixture.saveAtShare(0.1, true);
    EXPECT_TRUE(fixture.services->reminderSeconds.isEmpty());
    fixture.clock.advance(1s);
    fixture.saveAtShare(0.1, true);
    // 59 s was too short; the full 60 s of the session are handed over, not just the second since
    // the last save.
    EXPECT_EQ(fixture.services->reminderSeconds, QList<qint64> {60});
    EXPECT_EQ(fixture.services->continueReading.size(), 2); // forced saves always record continue reading

    fixture.owner = u"u2"_s; // another account signed in meanwhile
    fixture.saveAtShare(0.1, true);
    // The place was loaded for u1, so the time read must not be credited to u2, even by a forced
    // save.
    EXPECT_EQ(fixture.services->reminderSeconds.size(), 1);
}

// While an export runs, even a forced save is dropped; once the gate opens again the same call
// stores 0.5 * 1000 = 500.
TEST(ReadingPlaceController, ASaveWithClosedGatesWritesNothing)
{
    PlaceFixture fixture;
    fixture.openScrolled(1000);
    fixture.editing.exporting = true;
    fixture.saveAtShare(0.5, true);
    // Tests that the key is absent, which is different from a stored 0.
    EXPECT_FALSE(fixture.store->getDouble(u"scroll_position_b1"_s));
    fixture.editing.exporting = false;
    fixture.saveAtShare(0.5, true);
    EXPECT_EQ(fixture.store->getDouble(u"scroll_position_b1"_s), 500.0);
}

// The save timer must not restart on each event: with events 20 ms apart a restarted 400 ms wait
// would never end during the scroll. 100 events * 20 ms = 2000 ms, which gives 2000 / 400 = 5
// saves.
TEST(ReadingPlaceController, ScrollingSavesEvery400MillisecondsWhileItLasts)
{
    PlaceFixture fixture;
    fixture.openScrolled(10000);
    for (int step = 1; step <= 100; ++step) { // 2 s of scrolling, an event every 20 ms
        fixture.scroll.now.pixels = step * 10;
        fixture.place->onScroll();
        fixture.clock.advance(20ms);
    }
    EXPECT_EQ(fixture.services->progressUpdates.size(), 5);
}

// Half of 2000 is 1000, cut to 800; half of 100 is 50, raised to 300, with the direction ignored;
// 1000 lies between the limits and gives 500.
TEST(ReadingPlaceController, MovesTakeHalfTheDistanceInMillisecondsBetween300And800)
{
    EXPECT_EQ(ReadingPlaceController::scrollDuration(2000), 800ms);
    EXPECT_EQ(ReadingPlaceController::scrollDuration(-100), 300ms);
    EXPECT_EQ(ReadingPlaceController::scrollDuration(1000), 500ms);

    PlaceFixture fixture;
    // The extent is far larger than the target, so the end of the list cannot cut the move short.
    fixture.openScrolled(100000);
    QList<Segment> segments;
    for (int i = 0; i < 40; ++i)
        segments.append(Segment::fromJson(ordered_json::parse(R"({"type":"image","url":"a.png"})")));
    // 10 pictures of 220 lie above segment 10; 0.2 of the 800 px view stays above it.
    EXPECT_EQ(fixture.place->estimateScrollOffsetForPosition(segments, 10), 2200);
    fixture.place->scrollToSegmentPosition(segments, 10);
    ASSERT_EQ(fixture.scroll.animations.size(), 1);
    // 2200 less 0.2 * 800 = 160 gives 2040; half of that distance is 1020 ms, which is cut to 800.
    EXPECT_EQ(fixture.scroll.animations.first(), (std::pair<double, qint64> {2040, 800}));
}
