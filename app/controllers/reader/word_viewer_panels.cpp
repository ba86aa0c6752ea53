// The reader state's floating panels: the top bar's toggles, moving to a heading of the contents, opening a
// bookmark, and adding one through the bookmark dialog.
#include "app/controllers/reader/reader_scroll_port.h"
#include "app/controllers/reader/word_viewer_state.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reading_place_services.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::chrono::milliseconds kBookmarkScroll {300};

} // namespace

void WordViewerState::changed()
{
    if (!m_disposed && m_view.changed)
        m_view.changed();
}

void WordViewerState::toggleContentsPanel()
{
    if (m_panels.contents)
        m_panels.contents = false;
    else
        m_panels.open(ReaderPanels::Kind::Contents);
    changed();
}

void WordViewerState::toggleBookmarksPanel()
{
    if (m_panels.bookmarks)
        m_panels.bookmarks = false;
    else
        m_panels.open(ReaderPanels::Kind::Bookmarks);
    changed();
}

void WordViewerState::toggleSearchPanel()
{
    if (m_panels.search) {
        m_search->closePanel();
    } else {
        m_panels.open(ReaderPanels::Kind::Search);
        // The results follow the script and the content shown now.
        GlobalErrorHandler::startGuarded(m_search->refreshIfNeeded());
    }
    changed();
}

void WordViewerState::closeContentsPanel()
{
    m_panels.contents = false;
    changed();
}

void WordViewerState::closeBookmarksPanel()
{
    m_panels.bookmarks = false;
    changed();
}

void WordViewerState::closeSearchPanel()
{
    m_search->closePanel();
    changed();
}

void WordViewerState::scrollToTocEntry(const ReaderTocEntry &entry)
{
    if (m_disposed)
        return;
    if (m_place->isBookPageTurnMode()) {
        m_place->navigateToBookSegment(entry.position);
        closeContentsPanel();
        return;
    }
    std::shared_ptr<bool> alive = m_alive;
    const bool revealing = m_view.revealSegment && m_view.revealSegment(entry.position, [this, alive] {
        if (*alive)
            closeContentsPanel();
    });
    if (revealing)
        return; // the panel closes once the list is there
    m_place->scrollToSegmentPosition(m_segments, entry.position);
    closeContentsPanel();
}

bool WordViewerState::openBookmark(const BookmarkModel &bookmark)
{
    if (m_disposed || !bookmark.scrollPosition)
        return false;
    const QList<QList<int>> &pages = m_place->bookPages();
    if (m_place->isBookPageTurnMode() && !pages.isEmpty()) {
        // Its share of the whole book's estimated length, as a page; the stored page number is not used.
        const double length
            = std::max(1.0, m_place->estimateScrollOffsetForPosition(m_segments, int(m_segments.size())));
        const double share = std::clamp(*bookmark.scrollPosition / length, 0.0, 1.0);
        m_place->setCurrentBookPage(int(std::round(share * double(pages.size() - 1))));
        m_panels.bookmarks = false;
        changed();
        GlobalErrorHandler::startGuarded(m_place->saveReadingProgress(false));
        return true;
    }
    ReaderScrollPort *port = m_place->scrollPort();
    const std::optional<ReaderScrollMetrics> metrics = port ? port->metrics() : std::nullopt;
    if (!metrics)
        return false;
    port->animateTo(std::clamp(*bookmark.scrollPosition, 0.0, std::max(0.0, metrics->maxExtent)), kBookmarkScroll);
    closeBookmarksPanel();
    return true;
}

double WordViewerState::bookmarkPosition() const
{
    if (m_place->isBookPageTurnMode()) {
        const QList<QList<int>> &pages = m_place->bookPages();
        if (pages.isEmpty())
            return 0;
        const QList<int> &page = pages[std::clamp(m_place->currentBookPage(), 0, int(pages.size()) - 1)];
        return page.isEmpty() ? 0 : m_place->estimateScrollOffsetForPosition(m_segments, page.first());
    }
    ReaderScrollPort *port = m_place->scrollPort();
    const std::optional<ReaderScrollMetrics> metrics = port ? port->metrics() : std::nullopt;
    return metrics ? metrics->pixels : 0;
}

void WordViewerState::saveBookmark()
{
    if (m_disposed || !m_view.showBookmarkDialog)
        return;
    std::shared_ptr<bool> alive = m_alive;
    m_view.showBookmarkDialog(bookmarkPosition(), [this, alive](QList<BookmarkModel> bookmarks) {
        if (*alive)
            onBookmarksSaved(std::move(bookmarks));
    });
}

void WordViewerState::onBookmarksSaved(QList<BookmarkModel> bookmarks)
{
    if (m_disposed)
        return;
    const bool added = bookmarks.size() > m_bookmarks.size();
    m_bookmarks = std::move(bookmarks);
    changed();
    if (!added)
        return;
    m_deps.services->recordInterest(book(), 2);
    m_deps.services->trackBookSave(book());
}
