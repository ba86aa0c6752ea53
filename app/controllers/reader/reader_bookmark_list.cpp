/*
 * Keeps the reader's copy of a book's bookmarks and translates between them and the reading place.
 * load() fills the copy from the store, and the dialog opened by add() hands back a whole new list
 * that replaces it. Places are stored as scroll offsets, so in page-turn mode open() converts an
 * offset to a page and position() converts a page to an offset.
 */
#include "app/controllers/reader/reader_bookmark_list.h"

#include "app/controllers/reader/reader_panels.h"
#include "app/controllers/reader/reader_scroll_port.h"
#include "app/controllers/reader/reading_place_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/progress/book_bookmarks.h"
#include "app/services/reader/book_page_facts.h"
#include "app/services/reader/reading_place_services.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

namespace {

constexpr std::chrono::milliseconds kBookmarkScroll {300};

// The bookmarks read from the reader's own store, which is open already.
QCoro::Task<std::shared_ptr<KvStore>> openStoreOf(std::shared_ptr<KvStore> store)
{
    // The parameter is taken by value, so the coroutine itself keeps the store alive until it has
    // run.
    co_return store;
}

} // namespace

ReaderBookmarkList::ReaderBookmarkList(Dependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_store(std::make_unique<BookBookmarks>(
          m_deps.place.book().id, [store = m_deps.store] { return openStoreOf(store); }))
{
}

ReaderBookmarkList::~ReaderBookmarkList() = default;

QCoro::Task<> ReaderBookmarkList::load()
{
    // A copy of the flag, held by the coroutine, because this object may be gone when the wait
    // ends. It is tested before any member is touched again.
    std::shared_ptr<bool> alive = m_deps.alive;
    try {
        QCoro::Task<> loading = m_store->load();
        co_await std::move(loading);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Reader: bookmarks not read:" << error.what();
        co_return; // the list stays empty
    }
    if (!*alive)
        co_return;
    m_bookmarks = m_store->bookmarks();
    m_deps.show();
}

bool ReaderBookmarkList::isPageBookmarked(int pageIndex, int pageCount) const
{
    const QList<Segment> &segments = m_deps.segments();
    if (m_bookmarks.isEmpty() || segments.isEmpty())
        return false;
    // The estimate for the position just past the last segment is the length of the whole book.
    const double bookLength = m_deps.place.estimateScrollOffsetForPosition(segments, int(segments.size()));
    return BookPageFacts::isPageBookmarked(pageIndex, pageCount, m_bookmarks, int(segments.size()), bookLength);
}

bool ReaderBookmarkList::open(const BookmarkModel &bookmark)
{
    if (m_deps.disposed() || !bookmark.scrollPosition)
        return false;
    ReadingPlaceController &place = m_deps.place;
    const QList<Segment> &segments = m_deps.segments();
    const QList<QList<int>> &pages = place.bookPages();
    // An offset of 2500 in a book of length 10000 is a share of 0.25, which in 101 pages is page
    // index 25. The floor of 1.0 keeps an empty estimate from dividing by zero.
    if (place.isBookPageTurnMode() && !pages.isEmpty()) {
        // Its share of the whole book's estimated length, as a page; the stored page number is not used.
        const double length = std::max(1.0, place.estimateScrollOffsetForPosition(segments, int(segments.size())));
        const double share = std::clamp(*bookmark.scrollPosition / length, 0.0, 1.0);
        place.setCurrentBookPage(int(std::round(share * double(pages.size() - 1))));
        m_deps.panels.bookmarks = false;
        m_deps.changed();
        GlobalErrorHandler::startGuarded(place.saveReadingProgress(false));
        return true;
    }
    ReaderScrollPort *port = place.scrollPort();
    const std::optional<ReaderScrollMetrics> metrics = port ? port->metrics() : std::nullopt;
    // Without a laid-out scroll view there is nowhere to go: the call reports false and the
    // bookmarks panel stays open.
    if (!metrics)
        return false;
    // The layout may be shorter than when the bookmark was made, so the target is kept within the
    // present extent.
    port->animateTo(std::clamp(*bookmark.scrollPosition, 0.0, std::max(0.0, metrics->maxExtent)), kBookmarkScroll);
    m_deps.panels.bookmarks = false;
    m_deps.changed();
    return true;
}

double ReaderBookmarkList::position() const
{
    const ReadingPlaceController &place = m_deps.place;
    if (place.isBookPageTurnMode()) {
        const QList<QList<int>> &pages = place.bookPages();
        if (pages.isEmpty())
            return 0;
        // The page stands for its first segment, so the offset is that segment's estimated start.
        const QList<int> &page = pages[std::clamp(place.currentBookPage(), 0, int(pages.size()) - 1)];
        return page.isEmpty() ? 0 : place.estimateScrollOffsetForPosition(m_deps.segments(), page.first());
    }
    ReaderScrollPort *port = place.scrollPort();
    const std::optional<ReaderScrollMetrics> metrics = port ? port->metrics() : std::nullopt;
    return metrics ? metrics->pixels : 0;
}

void ReaderBookmarkList::add()
{
    if (m_deps.disposed())
        return;
    std::shared_ptr<bool> alive = m_deps.alive;
    // The dialog may answer after this object is gone, so the shared flag is tested before onSaved
    // is called.
    m_deps.showDialog(position(), [this, alive](QList<BookmarkModel> bookmarks) {
        if (*alive)
            onSaved(std::move(bookmarks));
    });
}

void ReaderBookmarkList::onSaved(QList<BookmarkModel> bookmarks)
{
    if (m_deps.disposed())
        return;
    // Compared before the old list is replaced. Only a longer list counts as an addition, so a
    // removal or an edit updates the view but records no interest.
    const bool added = bookmarks.size() > m_bookmarks.size();
    m_bookmarks = std::move(bookmarks);
    m_deps.changed();
    if (!added)
        return;
    m_deps.services->recordInterest(m_deps.place.book(), 2);
    m_deps.services->trackBookSave(m_deps.place.book());
}
