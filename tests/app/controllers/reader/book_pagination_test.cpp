/*
 * Lays out a fixture book through BookPagination and checks when the pages are rebuilt and which
 * page is then shown. BookPagination::ensure compares the asked size and type with the key of its
 * last pagination, and writes pages, current page and the restored flag into the
 * ReadingPlaceController. The fixture loads that controller first, since the saved place is needed
 * before the first layout. Each test makes its own fixture.
 */
#include "app/controllers/reader/book_pagination.h"
#include "app/controllers/reader/reading_place_controller.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/services/reader/reading_session.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_reading_place_services.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A paged book of even paragraphs with its saved place on `savedPage`.
struct PagedBookFixture {
    // Declared before `session` and `place`, which are given it; members are destroyed in reverse
    // order, so both go first.
    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    std::shared_ptr<FakeReadingPlaceServices> services = std::make_shared<FakeReadingPlaceServices>();
    ReadingSession session {clock, [] {}};
    ReaderEditingState editing;
    std::unique_ptr<ReadingPlaceController> place;
    QList<Segment> segments;
    BookPagination pagination;

    // Builds 80 equal segments, so page numbers can be worked out by hand: 16 pages at five
    // segments each, 20 at four.
    PagedBookFixture()
    {
        for (int i = 0; i < 80; ++i) {
            SegmentFields fields;
            fields.type = u"paragraph"_s;
            fields.text = QString(176, u'ә'); // 188 each: five to a page of 958, four to one of 931
            segments.append(Segment(fields));
        }
        session.setContentLoaded(true);
        // The key ends in the book's id, and the value is stored before `place` is created and
        // loads.
        store->setBool(u"book_page_turn_mode_b1"_s, true);
        place = std::make_unique<ReadingPlaceController>(BookModel {.id = u"b1"_s},
            ReadingPlaceController::Dependencies {clock, store, services, session, editing, [] { return true; },
                [] { return true; }, [] { return std::nullopt; },
                [] {
                    return std::pair {18.0, 1.5};
                }});
        // The load is begun and then run to its end, so the tests start with the reading progress
        // already loaded.
        place->beginLoad();
        runTask(clock, place->loadReadingProgress());
    }

    // Type size and line height stay fixed here, so two calls can differ in nothing but the page
    // size.
    BookPagination::Outcome layout(double height, double width)
    {
        return pagination.ensure(*place, segments, 18, 1.5, height, width);
    }
};

} // namespace

TEST(BookPagination, KeepsPagesWithin24PixelsAndReanchorsBeyond)
{
    PagedBookFixture book;
    EXPECT_TRUE(book.layout(900, 800).paginated);
    EXPECT_TRUE(book.place->bookPageRestored());
    const QList<QList<int>> first = book.place->bookPages();
    ASSERT_GT(first.size(), 6);
    book.place->setCurrentBookPage(5);
    // With five segments to a page, page 5 starts at segment 25.
    const int anchor = first[5].first();

    // 20 pixels either way: the same pages, the same page.
    const BookPagination::Outcome kept = book.layout(920, 780);
    EXPECT_FALSE(kept.paginated);
    EXPECT_EQ(book.place->bookPages(), first);
    EXPECT_EQ(book.place->currentBookPage(), 5);

    // 24 pixels narrower re-paginates; the page on screen still holds the same first segment.
    EXPECT_TRUE(book.layout(900, 776).paginated);
    EXPECT_NE(book.place->bookPages(), first);
    EXPECT_EQ(book.place->currentBookPage(), 6); // [24..27] holds segment 25
    EXPECT_TRUE(book.place->bookPages()[book.place->currentBookPage()].contains(anchor));
    EXPECT_EQ(book.pagination.key().width, 776);

    // A change of type re-paginates even at the same size.
    EXPECT_TRUE(book.pagination.ensure(*book.place, book.segments, 20, 1.5, 900, 776).paginated);
}

TEST(BookPagination, RestoresTheSavedPageOnceAfterALoadAndAgainAfterAReset)
{
    PagedBookFixture book;
    book.layout(900, 800);
    book.place->setCurrentBookPage(2);
    book.layout(900, 800);
    EXPECT_EQ(book.place->currentBookPage(), 2); // restored once per cycle

    book.pagination.reset(*book.place);
    // No list has -1 segments, so the next layout cannot match this key and paginates again even
    // at the same size.
    EXPECT_EQ(book.pagination.key().segmentCount, -1);
    EXPECT_FALSE(book.place->bookPageRestored());
    const BookPagination::Outcome fresh = book.layout(900, 800);
    EXPECT_TRUE(fresh.paginated);
    EXPECT_TRUE(book.place->bookPageRestored());
}

TEST(BookPagination, ABookWithoutSegmentsHasNoPages)
{
    PagedBookFixture book;
    book.segments.clear();
    // An empty book still counts as paginated, but with no page to go to the restore is not marked
    // as done.
    EXPECT_TRUE(book.layout(900, 800).paginated);
    EXPECT_TRUE(book.place->bookPages().isEmpty());
    EXPECT_FALSE(book.place->bookPageRestored());
}
