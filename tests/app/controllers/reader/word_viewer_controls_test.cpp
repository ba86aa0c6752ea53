/*
 * Drives a loaded reader through its controls: the side panels, jumps from headings and bookmarks,
 * the switch between scrolling and pages, and the page slider. ControlsFixture writes a
 * ten-segment book to a temporary folder, connects the reader state to fakes and scripted view
 * callbacks, and returns only when the load and the first scroll restore are over. Tests then call
 * the state as the screen would and look at the fake scroll, the store, the services' lists and
 * what the callbacks recorded. Saves and mode changes finish on later turns of the fake clock, so
 * a test has to advance it before checking them.
 */
#include "app/controllers/reader/word_viewer_state.h"
#include "app/services/reader/reader_read_aloud.h"
#include "app/utils/async/broadcast_stream.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_reading_place_services.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Ten paragraphs, the third a chapter title.
QByteArray tenParagraphs()
{
    // Position and index are the same number here. Segment 2 is the one entry of the contents
    // list, and the shared word in the texts makes a search for it hit all ten.
    QByteArray book = "[";
    for (int i = 0; i < 10; ++i) {
        const QByteArray type = i == 2 ? "heading [!TITLE]" : "paragraph";
        book += (i ? "," : "") + QByteArray(R"({"type":")") + type + R"(","index":)" + QByteArray::number(i)
            + R"(,"text":"Жол )" + QByteArray::number(i) + "\"}";
    }
    return book + "]";
}

// A read-aloud engine in the phase the test sets; it never notifies.
class ModeSwitchReadAloud : public ReaderReadAloud {
public:
    // Set directly by a test. The listener passed to onChanged is dropped, so the reader sees a
    // new phase only when it asks for the state itself.
    ZelmoraTtsReaderState now;
    Subscription onChanged(std::function<void()>) override { return {}; }
    const ZelmoraTtsReaderState &state() const override { return now; }
    QCoro::Task<> stop() override { co_return; }
    void dispose() override { }
};

// A loaded reader over a scratch book, its scroll view a fake the test moves; the view counts rebuilds and
// answers the reveal and the bookmark dialog as scripted.
struct ControlsFixture {
    // Declared first and so removed last, after the state that reads from the folder is gone.
    QTemporaryDir support;
    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    std::shared_ptr<FakeReadingPlaceServices> services = std::make_shared<FakeReadingPlaceServices>();
    FakeReaderScroll scroll;
    BroadcastStream<int> revocations;
    int rebuilds = 0;
    // False plays a target row that is not built yet: the reveal is refused and the state has to
    // fall back on an estimated offset.
    bool revealBuilt = false;
    // Kept until the test calls it, which is how a test decides when the easing ends.
    std::function<void()> revealDone;
    QList<int> revealed;
    // Empty until the dialog has been asked for, so its presence also proves that it opened.
    std::optional<double> dialogPosition;
    std::function<void(QList<BookmarkModel>)> dialogSaved;
    std::unique_ptr<WordViewerState> state;
    // Does not own the engine; the state does. It stays null unless the fixture was made with
    // speaking.
    ModeSwitchReadAloud *readAloud = nullptr;

    // With `speaking`, a read-aloud engine that is playing.
    explicit ControlsFixture(bool pageMode = false, bool speaking = false)
    {
        // The reader looks for the document under the folder that bookDirectory returns, so the
        // path here and the one built in that callback have to agree.
        QDir().mkpath(support.path() + u"/books/b1/segments"_s);
        QFile file(support.path() + u"/books/b1/segments/book_segments.json"_s);
        file.open(QIODevice::WriteOnly);
        file.write(tenParagraphs());
        // Closing writes out the buffered bytes before the state reads the file.
        file.close();
        // Written in both modes, so the book's own flag settles the mode and the global one stays
        // unset until a switch stores it.
        store->setBool(u"book_page_turn_mode_b1"_s, pageMode);
        const QString root = support.path();
        // There are no editing tools, and the download does nothing: the content has to come from
        // the file written above.
        WordViewerState::Dependencies dependencies {.clock = clock,
            .store = store,
            .services = services,
            .editing = nullptr,
            .content = {.bookDirectory
                = [root](QString id) -> QCoro::Task<std::optional<QString>> { co_return root + u"/books/"_s + id; },
                .downloadBook = [](BookModel) -> QCoro::Task<> { co_return; },
                .updateDownloadStatus = [](QString, bool) -> QCoro::Task<> { co_return; },
                .recordDownloaded = [](QString, QString) -> QCoro::Task<> { co_return; }},
            .loadOwnerId = [] { return ownerTask(); },
            .currentOwnerId = [] { return std::optional<QString>(u"u1"_s); },
            .typography = {}};
        // The number carried by the event is ignored, so a test may add any value to play a
        // revocation.
        dependencies.onSessionRevoked = [this](std::function<void()> listener) {
            return revocations.listen([listener](const int &) { listener(); });
        };
        if (speaking) {
            dependencies.makeReadAloud = [this](QString) {
                auto engine = std::make_unique<ModeSwitchReadAloud>();
                engine->now.phase = ZelmoraTtsPlaybackPhase::playing;
                // Taken before ownership passes to the state; it must not be used after the state
                // has dropped the engine.
                readAloud = engine.get();
                return engine;
            };
        }
        state = std::make_unique<WordViewerState>(BookModel {.id = u"b1"_s}, std::move(dependencies));
        WordViewerState::View view {.changed = [this] { ++rebuilds; },
            .showError = [](QString) {},
            .showNotice = [](QString) {},
            .canPop = [] { return true; },
            .pop = [] {},
            .rightToLeft = [] { return false; },
            .screenWidth = [] { return 400.0; }};
        // The answer tells the state whether the view took the move on. On true the view owes a
        // later call of done; on false it will never call it.
        view.revealSegment = [this](int position, std::function<void()> done) {
            if (!revealBuilt)
                return false;
            revealed.append(position);
            revealDone = std::move(done);
            return true;
        };
        view.showBookmarkDialog = [this](double position, std::function<void(QList<BookmarkModel>)> saved) {
            dialogPosition = position;
            dialogSaved = std::move(saved);
        };
        state->setView(std::move(view));
        // The view and the scroll port have to be in place before start(), since loading reports
        // to the one and the restore works on the other.
        state->place().setScrollPort(&scroll);
        // 4000 px of scroll range in a view of 800; the offsets and pages expected by the tests
        // are worked out from these two numbers.
        scroll.now = {0, 4000, 800};
        state->start();
        runTask(clock, untilLoaded(clock, *state));
        clock.advance(3s); // the scroll restore has run
    }

    // `count` pages of one segment each (the last pages empty past the tenth), shown on `current`.
    void paginate(int count, int current)
    {
        QList<QList<int>> pages;
        for (int i = 0; i < count; ++i)
            pages.append(i < 10 ? QList<int> {i} : QList<int> {});
        state->place().setBookPages(pages);
        state->place().setCurrentBookPage(current);
        state->place().restoreBookPagePosition();
        // The restore may choose a page from the saved place, so the wanted page is set once more
        // after it.
        state->place().setCurrentBookPage(current);
    }

    static QCoro::Task<std::optional<QString>> ownerTask() { co_return std::optional<QString>(u"u1"_s); }
    // The length of the load is not known in advance, so it is polled in steps of 1 ms of fake
    // time. Both references must outlive the task, which holds because runTask finishes it before
    // returning.
    static QCoro::Task<> untilLoaded(Clock &clock, const WordViewerState &state)
    {
        while (state.isLoading()) {
            QCoro::Task<> pause = clock.delay(1ms);
            co_await std::move(pause);
        }
    }
    // Forced saves each record continue reading once their queued write has run.
    int saves()
    {
        clock.advance(0ms);
        return int(services->continueReading.size());
    }
};

// The page number is the same for each bookmark made here, so whatever differs between the rows of
// a test comes from the scroll position alone.
BookmarkModel bookmarkAt(std::optional<double> position)
{
    return BookmarkModel {.pageNumber = 3, .scrollPosition = position, .title = u"Белгі"_s};
}

} // namespace

// Opening one panel shuts the one that was open. The search hit survives when another panel pushes
// the search aside, and is forgotten only when the search itself is toggled shut.
TEST(ReaderPanelToggles, OnePanelAtATimeAndClosingTheSearchForgetsTheHighlight)
{
    ControlsFixture fixture;
    WordViewerState &state = *fixture.state;
    state.toggleContentsPanel();
    EXPECT_TRUE(state.panels().contents);
    state.toggleSearchPanel();
    EXPECT_TRUE(state.panels().search);
    EXPECT_FALSE(state.panels().contents);
    state.setSearchHitPosition(4);
    state.toggleBookmarksPanel();
    EXPECT_TRUE(state.panels().bookmarks);
    EXPECT_FALSE(state.panels().search);
    EXPECT_EQ(state.searchHitPosition(), std::optional<int>(4)); // opening another panel keeps the hit

    state.toggleSearchPanel();
    runTask(fixture.clock, state.search().perform(u"Жол"_s));
    state.toggleSearchPanel();
    EXPECT_FALSE(state.panels().anyOpen());
    EXPECT_EQ(state.searchHitPosition(), std::nullopt);
    // Reopened, the kept query runs again and its results are there.
    state.toggleSearchPanel();
    EXPECT_TRUE(state.panels().search);
    // Reopening starts the kept query again without waiting for it, so the results can be checked
    // only once the search has settled.
    runTask(fixture.clock, state.search().settled());
    EXPECT_EQ(state.search().results().size(), 10);
    state.toggleBookmarksPanel();
    state.toggleBookmarksPanel();
    EXPECT_FALSE(state.panels().bookmarks);
}

// A revocation takes away the search panel, its hit and its results together, while the contents
// panel stays as it was.
TEST(ReaderPanelToggles, ARevocationClosesTheSearchButLeavesTheOtherPanels)
{
    ControlsFixture fixture;
    fixture.state->toggleSearchPanel();
    runTask(fixture.clock, fixture.state->search().perform(u"Жол"_s));
    ASSERT_FALSE(fixture.state->search().results().isEmpty());
    fixture.state->setSearchHitPosition(2);
    fixture.revocations.add(1);
    // The event is delivered on the next turn of the clock, not inside add().
    fixture.clock.advance(0ms);
    EXPECT_FALSE(fixture.state->panels().search);
    EXPECT_EQ(fixture.state->searchHitPosition(), std::nullopt);
    EXPECT_TRUE(fixture.state->search().results().isEmpty());

    fixture.state->toggleContentsPanel();
    fixture.revocations.add(2);
    fixture.clock.advance(0ms);
    EXPECT_TRUE(fixture.state->panels().contents);
}

// A heading can be reached in three ways, and the way decides when the panel closes: at once after
// a page turn or an estimated move, but only at the end of the easing when the view can reveal the
// row.
TEST(ReaderContentsPanel, AHeadingMovesThePageOrEasesTheListThenCloses)
{
    ControlsFixture paged(true);
    paged.paginate(10, 0);
    paged.state->toggleContentsPanel();
    const QList<ReaderTocEntry> entries = paged.state->tocEntries();
    ASSERT_EQ(entries.size(), 1);
    paged.state->scrollToTocEntry(entries.first());
    // With one segment a page, the heading at position 2 lies on page 2.
    EXPECT_EQ(paged.state->place().currentBookPage(), 2);
    EXPECT_FALSE(paged.state->panels().contents);

    // Built in the list: the panel waits for the easing to end.
    ControlsFixture built;
    built.revealBuilt = true;
    built.state->toggleContentsPanel();
    // The entries are a copy taken from the first reader; they fit this one because both load the
    // same book.
    built.state->scrollToTocEntry(entries.first());
    EXPECT_EQ(built.revealed, QList<int> {2});
    EXPECT_TRUE(built.state->panels().contents);
    // Plays the end of the easing, which is what closes the panel.
    built.revealDone();
    EXPECT_FALSE(built.state->panels().contents);

    // Not built: the estimated offset, and the panel closes at once.
    ControlsFixture estimated;
    estimated.state->toggleContentsPanel();
    estimated.state->scrollToTocEntry(entries.first());
    EXPECT_FALSE(estimated.state->panels().contents);
    // Fails only when both lists are empty, so a jump and an animation are equally accepted.
    EXPECT_FALSE(estimated.scroll.jumps.isEmpty() && estimated.scroll.animations.isEmpty());
}

// A bookmark without a scroll position opens nothing and leaves the panel open, although it
// carries a page number. Positions outside the book are held to its limits: 1e9 becomes page 9 of
// 0 to 9, or offset 4000 in the list.
TEST(ReaderBookmarksPanel, OpensABookmarkByItsScrollPositionAlone)
{
    const struct {
        const char *name;
        bool pageMode;
        int pages;
        std::optional<double> position;
        bool attached;
        bool opened;
        int page; // page mode: the page shown after; scroll mode: unused
        std::optional<double> scrolledTo;
    } rows[] = {
        {"noPositionInPageMode", true, 10, std::nullopt, true, false, 4, std::nullopt},
        {"noPositionInScrollMode", false, 0, std::nullopt, true, false, 0, std::nullopt},
        {"onePageOpensPageZero", true, 1, 5000.0, true, true, 0, std::nullopt},
        {"pastTheEndOpensTheLastPage", true, 10, 1e9, true, true, 9, std::nullopt},
        {"theStartOpensPageZero", true, 10, 0.0, true, true, 0, std::nullopt},
        {"scrollPastTheEndStopsAtTheExtent", false, 0, 1e9, true, true, 0, 4000.0},
        {"scrollInside", false, 0, 1200.0, true, true, 0, 1200.0},
        {"noListNothing", false, 0, 1200.0, false, false, 0, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ControlsFixture fixture(row.pageMode);
        // Starts on page 4, or on page 0 when the book has just one. Neither is the page expected
        // after a successful open in a ten-page row, so a move that did not happen shows up.
        if (row.pageMode)
            fixture.paginate(row.pages, std::min(4, row.pages - 1));
        // Detached only now, after loading and pagination, so the row tests opening a bookmark and
        // not the restore.
        fixture.scroll.attached = row.attached;
        fixture.state->toggleBookmarksPanel();
        EXPECT_EQ(fixture.state->openBookmark(bookmarkAt(row.position)), row.opened);
        // The panel closes exactly when the bookmark could be opened.
        EXPECT_EQ(fixture.state->panels().bookmarks, !row.opened);
        if (row.pageMode)
            EXPECT_EQ(fixture.state->place().currentBookPage(), row.page);
        if (row.scrolledTo) {
            // The time is 300 ms whether the move is 1200 or 4000 px long; the rule of half the
            // distance does not apply to bookmarks.
            ASSERT_EQ(fixture.scroll.animations.size(), 1);
            EXPECT_EQ(fixture.scroll.animations.first(), std::pair(*row.scrolledTo, qint64(300)));
        } else {
            EXPECT_TRUE(fixture.scroll.animations.isEmpty());
        }
    }
}

TEST(ReaderBookmarks, TheDialogOpensAtThePlaceAndOnlyANewBookmarkIsReported)
{
    ControlsFixture paged(true);
    paged.paginate(10, 3);
    paged.state->saveBookmark();
    ASSERT_TRUE(paged.dialogPosition);
    // Page 3 begins with segment 3, so the dialog gets that segment's estimated offset: page mode
    // has no scroll position of its own to offer.
    EXPECT_EQ(*paged.dialogPosition, paged.state->place().estimateScrollOffsetForPosition(paged.state->segments(), 3));

    ControlsFixture scrolled;
    // No scroll event is sent, so the dialog's position has to come from the live scroll view
    // rather than from the last one tracked.
    scrolled.scroll.now.pixels = 1500;
    scrolled.state->saveBookmark();
    EXPECT_EQ(scrolled.dialogPosition, std::optional<double>(1500));

    // Closed without a new bookmark: the same list, nothing recorded.
    scrolled.dialogSaved({});
    EXPECT_TRUE(scrolled.services->interests.isEmpty());
    EXPECT_TRUE(scrolled.services->saved.isEmpty());
    // Counted after the call that brought nothing new, so that the increase belongs to the new
    // bookmark.
    const int before = scrolled.rebuilds;
    // One entry where the state held none is a new bookmark: it is recorded as an interest of
    // weight 2 and the book is reported as saved.
    scrolled.dialogSaved({bookmarkAt(1500.0)});
    EXPECT_EQ(scrolled.state->bookmarks().size(), 1);
    EXPECT_GT(scrolled.rebuilds, before);
    ASSERT_EQ(scrolled.services->interests.size(), 1);
    EXPECT_EQ(scrolled.services->interests.first().weight, 2);
    EXPECT_EQ(scrolled.services->saved, QStringList {u"b1"_s});
}

TEST(ReaderModeSwitch, SwitchingToTheModeAlreadyOnDoesNothing)
{
    ControlsFixture fixture;
    const int saves = fixture.saves();
    fixture.state->setBookPageTurnMode(false);
    EXPECT_EQ(fixture.saves(), saves);
    // The fixture stores only the book's own flag, so a global one would show that the call went
    // through with a switch.
    EXPECT_EQ(fixture.store->getBool(u"global_book_page_turn_mode"_s), std::nullopt);
}

// The page's share of the last index is carried over to the extent: page 9 of 0 to 9 gives 9/9 *
// 4000 = 4000. A single page has a last index of 0 and has to give offset 0 instead of a division
// by zero.
TEST(ReaderModeSwitch, LeavingPageModeScrollsToTheSameShareOfTheList)
{
    const struct {
        const char *name;
        int pages;
        int current;
        double offset;
    } rows[] = {
        {"lastOfTen", 10, 9, 4000},
        {"firstOfTen", 10, 0, 0},
        {"onePage", 1, 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ControlsFixture fixture(true);
        fixture.paginate(row.pages, row.current);
        const int saves = fixture.saves();
        fixture.state->setBookPageTurnMode(false);
        EXPECT_EQ(fixture.saves(), saves + 1); // the page mode's place, before the switch
        EXPECT_EQ(fixture.store->getBool(u"global_book_page_turn_mode"_s), std::optional<bool>(false));
        // Both keys change: the book keeps its own choice, and the global flag serves books that
        // have none stored.
        EXPECT_EQ(fixture.store->getBool(u"book_page_turn_mode_b1"_s), std::optional<bool>(false));
        EXPECT_FALSE(fixture.state->place().bookPageRestored());
        // The list still stands at its old offset. Tracking stays off until the jump, so that this
        // offset is not taken for the reader's place.
        EXPECT_TRUE(fixture.state->place().suppressScrollTracking());
        fixture.clock.advance(16ms);
        ASSERT_FALSE(fixture.scroll.jumps.isEmpty());
        EXPECT_EQ(fixture.scroll.jumps.last(), row.offset);
        EXPECT_FALSE(fixture.state->place().suppressScrollTracking());
        // The second save comes after the jump and stores the new scroll offset; the first one
        // stored the page.
        EXPECT_EQ(fixture.saves(), saves + 2);
        EXPECT_EQ(fixture.store->getDouble(u"scroll_position_b1"_s), std::optional<double>(row.offset));
    }
}

// Compares three ways of finding the place after leaving page mode: a plain switch, one with
// read-aloud playing, and one where another layer takes over the placing.
TEST(ReaderModeSwitch, AListNotLaidOutIsRetriedOnFiveFramesThenTheFlagClears)
{
    ControlsFixture fixture(true);
    fixture.paginate(10, 5);
    fixture.scroll.attached = false;
    fixture.state->setBookPageTurnMode(false);
    for (int frame = 0; frame < 5; ++frame) {
        fixture.clock.advance(16ms);
        EXPECT_TRUE(fixture.state->place().suppressScrollTracking()) << frame;
    }
    // The sixth frame gives up without a jump. The flag has to clear all the same, or scrolling
    // would stay untracked from then on.
    fixture.clock.advance(16ms);
    EXPECT_FALSE(fixture.state->place().suppressScrollTracking());
    EXPECT_TRUE(fixture.scroll.jumps.isEmpty());

    // Read aloud without its layer's step: six frames, then the list moves to the spoken segment.
    ControlsFixture reading(true, true);
    reading.paginate(10, 5);
    reading.state->setTtsActiveSegmentPosition(7);
    reading.scroll.attached = false;
    reading.state->setBookPageTurnMode(false);
    for (int frame = 0; frame < 6; ++frame)
        reading.clock.advance(16ms);
    // After as many frames as ended the plain switch, the one with read-aloud is still waiting.
    EXPECT_TRUE(reading.state->place().suppressScrollTracking());
    // The list appears in time for the seventh frame, and the move happens then.
    reading.scroll.attached = true;
    reading.clock.advance(16ms);
    EXPECT_FALSE(reading.state->place().suppressScrollTracking());
    EXPECT_FALSE(reading.scroll.jumps.isEmpty() && reading.scroll.animations.isEmpty());

    // With the layer's step, the switch hands it the spoken position at once and places nothing itself.
    ControlsFixture layered(true, true);
    layered.paginate(10, 5);
    QList<int> handed;
    // The second callback serves leaving page mode and the first entering it; each test fills only
    // the one it needs.
    layered.state->setModeSwitchReadAloud({nullptr, [&handed](int position) { handed.append(position); }});
    layered.state->setTtsActiveSegmentPosition(7);
    layered.state->setBookPageTurnMode(false);
    EXPECT_EQ(handed, QList<int> {7});
    // 200 ms is longer than the seven frames (112 ms) in which the other switches act, so a late
    // jump would be caught.
    layered.clock.advance(200ms);
    EXPECT_TRUE(layered.scroll.jumps.isEmpty());
}

// The page comes from the scroll offset: 2000 / 800 = 2.5 falls on page 2. The segment comes from
// read-aloud while it plays or is paused, and otherwise from the share scrolled. At the very top
// no segment is stored.
TEST(ReaderModeSwitch, EnteringPageModeCarriesTheScrollPlace)
{
    const struct {
        const char *name;
        double pixels;
        std::optional<int> spoken;
        ZelmoraTtsPlaybackPhase phase;
        std::optional<int> savedPage;
        std::optional<int> savedSegment;
    } rows[] = {
        // 2000 of 4000 in a viewport of 800: the third screen; half of segments 0..9 is 4.5, rounded away.
        {"middle", 2000, std::nullopt, ZelmoraTtsPlaybackPhase::idle, 2, 5},
        {"spokenSegmentWins", 2000, 8, ZelmoraTtsPlaybackPhase::playing, 2, 8},
        {"pausedStillLeads", 2000, 8, ZelmoraTtsPlaybackPhase::paused, 2, 8},
        // Read-aloud ended in an error: its last segment no longer says where the reader is.
        {"afterAnErrorTheScrollLeads", 2000, 8, ZelmoraTtsPlaybackPhase::error, 2, 5},
        {"top", 0, std::nullopt, ZelmoraTtsPlaybackPhase::idle, 0, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ControlsFixture fixture(false, true);
        // The engine starts out playing, so the row's phase has to replace that before the switch
        // looks at it.
        fixture.readAloud->now.phase = row.phase;
        fixture.scroll.jumpTo(row.pixels);
        // No scroll event is sent here, so the fake's new offset has to be taken over explicitly
        // before the switch.
        fixture.state->place().captureScrollPosition();
        QList<int> followed;
        fixture.state->setModeSwitchReadAloud({[&followed](int position) { followed.append(position); }, nullptr});
        fixture.state->setTtsActiveSegmentPosition(row.spoken);
        fixture.state->setBookPageTurnMode(true);
        EXPECT_TRUE(fixture.state->place().isBookPageTurnMode());
        EXPECT_EQ(fixture.state->place().savedBookPage(), row.savedPage);
        EXPECT_EQ(fixture.state->place().savedBookPageSegment(), row.savedSegment);
        EXPECT_EQ(fixture.store->getBool(u"book_page_turn_mode_b1"_s), std::optional<bool>(true));

        // After the frame the new layout has paginated; read-aloud turns to its page.
        fixture.paginate(10, 2);
        fixture.clock.advance(16ms);
        // The first test is needed for the "top" row: there both optionals are empty and would
        // compare as equal, and the next line would read an empty value.
        const bool leads = row.spoken && row.savedSegment == row.spoken;
        EXPECT_EQ(followed, leads ? QList<int> {*row.spoken} : QList<int> {});
    }
}

// While the slider is dragged only the label follows it; the page and the saved progress change on
// release, and only if that lands on another page.
TEST(ReaderPageDock, TheSliderMovesOnlyTheLabelUntilReleasedOnAnotherPage)
{
    ControlsFixture fixture(true);
    fixture.paginate(10, 4);
    ASSERT_TRUE(fixture.state->showsPageDock());
    // Pages are counted from 1 in the label: index 4 is page 5, and 5 / 10 gives 50 %.
    EXPECT_EQ(fixture.state->pageDock()->label, u"Бет 5 / 10  ·  50%"_s);
    const int saves = int(fixture.services->progressUpdates.size());

    fixture.state->onDockSliderMoved(6.6);
    // 6.6 is rounded to index 7, shown as page 8 of 10.
    EXPECT_EQ(fixture.state->pageDock()->label, u"Бет 8 / 10  ·  80%"_s);
    EXPECT_EQ(fixture.state->place().currentBookPage(), 4);
    // Rounds to 4, the page already shown, so the release only drops the slider's value.
    fixture.state->onDockSliderReleased(4.2);
    EXPECT_EQ(fixture.state->sliderBookPage(), std::nullopt);
    fixture.clock.advance(0ms);
    EXPECT_EQ(fixture.services->progressUpdates.size(), saves); // the same page: nothing saved

    fixture.state->onDockSliderMoved(8.0);
    fixture.state->onDockSliderReleased(8.0);
    fixture.clock.advance(0ms);
    EXPECT_EQ(fixture.state->place().currentBookPage(), 8);
    EXPECT_GT(fixture.services->progressUpdates.size(), saves);

    // One page: no dock; the controls hidden: none either.
    ControlsFixture single(true);
    single.paginate(1, 0);
    EXPECT_FALSE(single.state->showsPageDock());
    // The tap hides the controls, and the dock goes with them.
    fixture.state->handleContentTap();
    EXPECT_FALSE(fixture.state->showsPageDock());
}
