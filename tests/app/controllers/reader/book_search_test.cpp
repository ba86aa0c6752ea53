/*
 * Runs BookSearch over a five-segment book and checks what is found, which panel is open and what
 * a late or repeated search may change. The fixture's callbacks hand the search its segments and,
 * with `zaze` on, a text transform backed by the shared memo; rebuilds and moves are recorded
 * instead of carried out. A search is a coroutine, so tests either run it to its end through
 * perform() or hold the task and act before it finishes. Results keep segment positions, by which
 * the selection is followed from one search to the next.
 */
#include "app/controllers/reader/book_search.h"
#include "app/controllers/reader/reader_panels.h"
#include "app/services/reader/reader_zaze_memo.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Segment segmentOf(const QString &type, const QString &text)
{
    SegmentFields fields;
    fields.type = type;
    fields.text = text;
    return Segment(fields);
}

// A search over a small book, with the panels, the rebuilds and the moves it asks for recorded.
struct SearchFixture {
    // Positions matter to the expected results: 0 is the title, 2 the subheading, and 3 is blank
    // and must be skipped.
    QList<Segment> segments {
        segmentOf(u"heading [!TITLE]"_s, u"Абай жолы"_s),
        segmentOf(u"paragraph"_s, u"  Абай ауылға қайтты.  "_s),
        segmentOf(u"paragraph [!SUBHEADING]"_s, u"Күзгі жол"_s),
        segmentOf(u"paragraph"_s, u"   "_s),
        segmentOf(u"paragraph"_s, u"Тау басын бұлт басты."_s),
    };
    ReaderPanels panels;
    // Held by shared pointer and handed to the search, so the memo can outlive the fixture; `memo`
    // is a shorthand for the same object.
    std::shared_ptr<ReaderZazeMemo> sharedMemo = std::make_shared<ReaderZazeMemo>();
    ReaderZazeMemo &memo = *sharedMemo;
    bool zaze = false;
    int rebuilds = 0;
    QList<int> moves;
    // Declared after the members its callbacks read through `this`, so the search is destroyed
    // before them. The callbacks read the current values at each call, which lets a test change
    // `segments` or `zaze` between searches.
    BookSearch search {panels,
        {[this]() -> const QList<Segment> & { return segments; },
            [this]() -> BookSearch::TextTransform {
                // An empty function means that the text is displayed as it is written.
                if (!zaze)
                    return {};
                return [this](const QString &text) { return memo.convert(text); };
            },
            [this] { ++rebuilds; }, [this](int position) { moves.append(position); }, sharedMemo}};

    FakeClock clock;
    // A search to its end, as the reader's event loop would run it.
    void perform(const QString &query, bool preservePanelState = false)
    {
        runTask(clock, search.perform(query, preservePanelState));
    }
    void refreshIfNeeded() { runTask(clock, search.refreshIfNeeded()); }

    // Gives the segment positions in result order, so a comparison checks the order as well as the
    // matches.
    QList<int> positions() const
    {
        QList<int> found;
        for (const BookSearchResult &result : search.results())
            found.append(result.segmentPosition);
        return found;
    }
};

} // namespace

TEST(BookSearch, FindsSegmentsCaseInsensitivelyWithTheirHeadingFlags)
{
    SearchFixture fixture;
    fixture.perform(u"абай"_s);
    const QList<BookSearchResult> trimmed = fixture.search.results();
    ASSERT_EQ(fixture.positions(), (QList<int> {0, 1}));
    EXPECT_EQ(trimmed[0], (BookSearchResult {0, u"абай"_s, u"Абай жолы"_s, u"Абай жолы"_s, true, true, false}));
    // The spaces around the paragraph's text are dropped from the result.
    EXPECT_EQ(trimmed[1].plainText, u"Абай ауылға қайтты."_s);

    // Matching ignores the outer white space and the case of the query, while the result keeps the
    // query itself unchanged.
    fixture.perform(u"  АБАЙ \t"_s);
    EXPECT_EQ(fixture.positions(), (QList<int> {0, 1}));
    EXPECT_EQ(fixture.search.results()[1].query, u"  АБАЙ \t"_s); // kept as typed
    EXPECT_EQ(fixture.search.results()[1].snippet, trimmed[1].snippet);

    fixture.perform(u"жол"_s);
    ASSERT_EQ(fixture.positions(), (QList<int> {0, 2}));
    EXPECT_TRUE(fixture.search.results()[1].isSubheading);
    EXPECT_FALSE(fixture.search.results()[1].isTitle);
}

TEST(BookSearch, PicturesTablesVideosCardsAndDividersNeverMatch)
{
    SearchFixture fixture;
    // The same word stands in all six segments, so the segment type alone decides that just
    // position 5 is found.
    fixture.segments = {segmentOf(u"image"_s, u"кітап"_s), segmentOf(u"table"_s, u"кітап"_s),
        segmentOf(u"video"_s, u"кітап"_s), segmentOf(u"book_card"_s, u"кітап"_s), segmentOf(u"divider"_s, u"кітап"_s),
        segmentOf(u"paragraph"_s, u"Бұл кітап"_s)};
    fixture.perform(u"кітап"_s);
    EXPECT_EQ(fixture.positions(), QList<int> {5});
}

TEST(BookSearch, AZazeQueryMatchesThroughTheDisplayText)
{
    SearchFixture fixture;
    fixture.zaze = true;
    // Called on the class and not on the fixture's memo, so the size check at the end counts what
    // the search itself put there.
    const QString zazeWord = ReaderZazeMemo::convertUncached(u"бұлт"_s);
    fixture.perform(zazeWord);
    ASSERT_EQ(fixture.positions(), QList<int> {4});
    const BookSearchResult &result = fixture.search.results()[0];
    EXPECT_TRUE(result.matchedInDisplayText);
    EXPECT_EQ(result.plainText, u"Тау басын бұлт басты."_s);
    // The snippet comes from the text that matched, here the converted one, while plainText stays
    // in the original script.
    EXPECT_EQ(result.snippet, ReaderZazeMemo::convertUncached(u"Тау басын бұлт басты."_s));

    // A Cyrillic query still finds the plain text; its snippet is then the plain one.
    fixture.perform(u"бұлт"_s);
    ASSERT_EQ(fixture.positions(), QList<int> {4});
    EXPECT_FALSE(fixture.search.results()[0].matchedInDisplayText);
    EXPECT_EQ(fixture.search.results()[0].snippet, u"Тау басын бұлт басты."_s);
    EXPECT_GT(fixture.memo.size(), 0); // the display texts came from the shared memo
}

TEST(BookSearch, ASearchOpensThePanelUnlessThePanelsAreToStay)
{
    const struct {
        const char *name;
        bool preserve;
        bool searchOpen;
        bool contentsOpen;
    } rows[] = {{"opens", false, true, false}, {"preserves", true, false, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SearchFixture fixture;
        // Contents is open beforehand, so the rows show both outcomes: the search panel takes its
        // place, or it stays and the search panel remains closed. The results and the single
        // rebuild are the same either way.
        fixture.panels.open(ReaderPanels::Kind::Contents);
        fixture.perform(u"абай"_s, row.preserve);
        EXPECT_EQ(fixture.panels.search, row.searchOpen);
        EXPECT_EQ(fixture.panels.contents, row.contentsOpen);
        EXPECT_EQ(fixture.search.results().size(), 2);
        EXPECT_EQ(fixture.rebuilds, 1);
    }
}

TEST(BookSearch, ABlankQueryEmptiesTheResultsAndLeavesThePanels)
{
    SearchFixture fixture;
    fixture.perform(u"абай"_s);
    // Selects a result first, so that there is a selection for the blank query to drop.
    fixture.search.goTo(fixture.search.results()[1]);
    fixture.panels.open(ReaderPanels::Kind::Bookmarks);
    // The earlier search has already asked for rebuilds; counting from zero leaves those of the
    // blank query.
    fixture.rebuilds = 0;
    fixture.perform(u"   "_s);
    EXPECT_TRUE(fixture.search.results().isEmpty());
    EXPECT_EQ(fixture.search.selected(), std::nullopt);
    EXPECT_TRUE(fixture.panels.bookmarks);
    EXPECT_EQ(fixture.rebuilds, 1);
    fixture.refreshIfNeeded(); // nothing to run again
    EXPECT_EQ(fixture.rebuilds, 1);
}

TEST(BookSearch, TheSelectionStaysWhileItsSegmentIsStillFound)
{
    SearchFixture fixture;
    fixture.perform(u"абай"_s);
    fixture.search.goTo(fixture.search.results()[1]);
    EXPECT_EQ(fixture.search.selected(), 1);
    EXPECT_EQ(fixture.moves, QList<int> {1});
    EXPECT_TRUE(fixture.panels.search); // open, to step on to the next result

    // This finds segment 1 alone, now at index 0 of the results. The selection still reads 1, so
    // it holds a segment position and not an index into the results.
    fixture.perform(u"ауыл"_s);
    EXPECT_EQ(fixture.search.selected(), 1);
    // Segment 4 is the single match here, so the selected segment is no longer among the results
    // and the selection goes.
    fixture.perform(u"тау"_s);
    EXPECT_EQ(fixture.search.selected(), std::nullopt);
}

TEST(BookSearch, ClosingKeepsTheResultsAndARefreshFollowsTheScriptAndContent)
{
    SearchFixture fixture;
    fixture.perform(u"абай"_s);
    fixture.search.goTo(fixture.search.results()[0]);
    fixture.search.closePanel();
    EXPECT_FALSE(fixture.panels.search);
    EXPECT_EQ(fixture.search.selected(), std::nullopt);
    EXPECT_EQ(fixture.search.results().size(), 2);

    // Both the script and the content change before one refresh. The refresh runs the kept query
    // again and finds the new segment at position 5, without opening the panel.
    fixture.zaze = true;
    fixture.segments.append(segmentOf(u"paragraph"_s, u"Абай келді."_s));
    fixture.refreshIfNeeded();
    EXPECT_FALSE(fixture.panels.search);
    EXPECT_EQ(fixture.positions(), (QList<int> {0, 1, 5}));
    EXPECT_EQ(fixture.search.results()[0].snippet, u"Абай жолы"_s); // found in the plain text, shown from it
}

TEST(BookSearch, ASearchEndingAfterThePanelClosedLeavesItClosed)
{
    SearchFixture fixture;
    fixture.panels.open(ReaderPanels::Kind::Search);
    // A QCoro::Task starts running at the call, so the search is already under way when the panel
    // closes. Its end must store the results but must not push the bookmarks panel aside.
    QCoro::Task<> underWay = fixture.search.perform(u"абай"_s);
    fixture.search.closePanel();
    fixture.panels.open(ReaderPanels::Kind::Bookmarks);
    runTask(fixture.clock, std::move(underWay));
    EXPECT_FALSE(fixture.panels.search);
    EXPECT_TRUE(fixture.panels.bookmarks);
    EXPECT_EQ(fixture.positions(), (QList<int> {0, 1})); // kept for when the panel opens again

    fixture.perform(u"бұлт"_s); // a search started after the close opens it as before
    EXPECT_TRUE(fixture.panels.search);
}

TEST(BookSearch, ClearingEmptiesQueryAndResultsWithThePanelLeftOpen)
{
    SearchFixture fixture;
    fixture.perform(u"абай"_s);
    fixture.search.goTo(fixture.search.results()[0]);
    // clear() drops the query, the results and the selection but leaves the panel;
    // dismissForRevokedSession() below closes the panel as well.
    fixture.search.clear();
    EXPECT_EQ(fixture.search.query(), QString());
    EXPECT_TRUE(fixture.search.results().isEmpty());
    EXPECT_EQ(fixture.search.selected(), std::nullopt);
    EXPECT_TRUE(fixture.panels.search);

    fixture.perform(u"абай"_s);
    fixture.search.dismissForRevokedSession();
    EXPECT_FALSE(fixture.panels.search);
    EXPECT_TRUE(fixture.search.results().isEmpty());
}

TEST(BookSearch, AnOlderSearchEndingLateIsDroppedAndAClearEndsOneUnderWay)
{
    SearchFixture fixture;
    // The order of the calls decides which search is the newest, not the order in which they end.
    // The second is run to its end first, so the first comes in late and must not overwrite the
    // query or the results.
    QCoro::Task<> first = fixture.search.perform(u"абай"_s);
    QCoro::Task<> second = fixture.search.perform(u"бұлт"_s);
    runTask(fixture.clock, std::move(second));
    runTask(fixture.clock, std::move(first));
    EXPECT_EQ(fixture.search.query(), u"бұлт"_s);
    EXPECT_EQ(fixture.positions(), QList<int> {4});

    QCoro::Task<> cleared = fixture.search.perform(u"абай"_s);
    // A clear counts as newer than the search under way, so results that arrive afterwards are
    // dropped.
    fixture.search.clear();
    runTask(fixture.clock, std::move(cleared));
    EXPECT_TRUE(fixture.search.results().isEmpty());
}

TEST(BookSearch, APreparationOnAWorkerGivesTheSameResultsAndWarmsTheMemo)
{
    // Gives the results of a search without preparation, as the measure for the prepared one.
    SearchFixture unprepared;
    unprepared.zaze = true;
    unprepared.perform(u"жол"_s);

    SearchFixture prepared;
    prepared.zaze = true;
    // A clock of its own, because the last case still needs one after its fixture is destroyed.
    FakeClock clock;
    runTask(clock, prepared.search.prepare());
    // Of the five segments, the one at position 3 is blank, which leaves 4 entries. The search
    // afterwards adds none, so it reuses the converted texts.
    EXPECT_EQ(prepared.memo.size(), 4); // each searched text converted once, the blank one skipped
    EXPECT_EQ(prepared.rebuilds, 0);
    prepared.perform(u"жол"_s);
    EXPECT_EQ(prepared.search.results(), unprepared.search.results());
    EXPECT_EQ(prepared.memo.size(), 4);

    // A reader closed while the worker runs is left alone when it ends.
    auto closing = std::make_unique<SearchFixture>();
    QCoro::Task<> pending = closing->search.prepare();
    // Destroys the search, and the members its callbacks refer to, while the task is pending.
    // Running the task to its end must then touch none of them; the test passes by getting
    // through.
    closing.reset();
    runTask(clock, std::move(pending));
}
