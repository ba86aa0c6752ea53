/*
 * Pins down how a book's page and segment are stored, read back and turned into a page index. The
 * two numbers live under separate keys per book, so a case can seed or inspect one without the
 * other. Cases that touch storage run the service's coroutines to their end on a fake clock, over
 * a scripted store of their own; resolvePageIndex is static and needs neither.
 */
#include "app/services/progress/book_reading_position_service.h"
#include "app/services/progress/store_write_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(BookReadingPositionService, SavesClampedValuesAndKeepsTheSegmentWhenNoneIsGiven)
{
    const struct {
        const char *name;
        qint64 page;
        qint64 storedPage;
    } rows[] = {{"negative", -3, 0}, {"past 2^30", 2000000000, 1073741824}, {"in range", 17, 17}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeClock clock;
        auto store = std::make_shared<ScriptedKvStore>();
        BookReadingPositionService positions(store);
        // One number goes in as both page and segment, so a row checks both clamps: -3 is stored
        // as 0, and 2000000000 as 1073741824, which is 2^30.
        runTask(clock, positions.savePagePosition(u"b1"_s, row.page, row.page));
        EXPECT_EQ(store->getInt(u"book_page_position_b1"_s), row.storedPage);
        EXPECT_EQ(store->getInt(u"book_page_segment_b1"_s), row.storedPage);

        // Saving without a segment moves only the page: after the second row the page is 3 while
        // the segment stays 1073741824.
        runTask(clock, positions.savePagePosition(u"b1"_s, 3, std::nullopt));
        EXPECT_EQ(store->getInt(u"book_page_position_b1"_s), 3);
        EXPECT_EQ(store->getInt(u"book_page_segment_b1"_s), row.storedPage);
    }
}

TEST(BookReadingPositionService, LoadsWhatIsStoredClamped)
{
    FakeClock clock;
    auto store = std::make_shared<ScriptedKvStore>();
    BookReadingPositionService positions(store);
    EXPECT_EQ(runTask(clock, positions.loadPagePosition(u"none"_s)), std::nullopt);

    // With only a segment stored the page defaults to 0, whereas a book with neither key loads as
    // nullopt.
    runTask(clock, store->setInt(u"book_page_segment_seg"_s, 42));
    EXPECT_EQ(runTask(clock, positions.loadPagePosition(u"seg"_s)), (BookPagePosition {0, 42}));

    // These values go straight to the store and so skip the clamp on saving; loading has to apply
    // the same range again.
    runTask(clock, store->setInt(u"book_page_position_wild"_s, 5000000000));
    runTask(clock, store->setInt(u"book_page_segment_wild"_s, -7));
    EXPECT_EQ(runTask(clock, positions.loadPagePosition(u"wild"_s)), (BookPagePosition {1073741824, 0}));

    runTask(clock, store->setInt(u"book_page_position_page"_s, 9));
    EXPECT_EQ(runTask(clock, positions.loadPagePosition(u"page"_s)), (BookPagePosition {9, std::nullopt}));
}

TEST(BookReadingPositionService, ARefusedWriteFailsTheSave)
{
    FakeClock clock;
    auto store = std::make_shared<ScriptedKvStore>();
    // The refusal must come out of the awaited task as an exception, so a caller can tell that the
    // position was not kept.
    store->refuseWrites = true;
    BookReadingPositionService positions(store);
    EXPECT_THROW(runTask(clock, positions.savePagePosition(u"b1"_s, 4, 10)), StoreWriteError);
}

TEST(BookReadingPositionService, ResolvesTheSegmentsPageElseTheClampedSavedPage)
{
    // Segment 4 ends the second page and starts the third, which makes the choice of the first
    // match visible.
    const QList<QList<int>> threePages {{0, 1, 2}, {3, 4}, {4, 5, 6}};
    const struct {
        const char *name;
        int saved;
        QList<QList<int>> pages;
        std::optional<int> segment;
        int page;
    } rows[] = {
        {"no segment: saved page clamped", 5, threePages, std::nullopt, 2},
        {"segment on the first page", 5, threePages, 1, 0},
        {"segment on two pages: the first", 0, threePages, 4, 1},
        {"segment on no page", 5, threePages, 99, 2},
        {"negative saved page", -4, threePages, std::nullopt, 0},
        {"no pages", 5, {}, 1, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Without a usable segment the saved index is cut to the list: 5 becomes 2 for three
        // pages, -4 becomes 0, and an empty list gives 0.
        EXPECT_EQ(BookReadingPositionService::resolvePageIndex(row.saved, row.pages, row.segment), row.page);
    }
}
