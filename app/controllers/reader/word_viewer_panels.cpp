// The reader state's floating panels: the top bar's toggles and moving to a heading of the contents.
#include "app/controllers/reader/word_viewer_state.h"
#include "app/services/error_reporting/global_error_handler.h"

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
