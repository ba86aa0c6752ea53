// The reader state's page mode and segment marks: pagination through layouts, page turns, the running head's
// chapter, the page dock's slider and the underline toggle.
#include "app/controllers/reader/word_viewer_state.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/book_page_facts.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/services/reader/reader_segment_actions.h"
#include "app/services/reader/reader_segments_file.h"
#include "app/services/reader/reader_texts.h"
#include "app/storage/kv_store.h"
#include "app/utils/async/clock.h"

#include <algorithm>

namespace {

// Holds its own reference to the store, so the write can finish after the reader has closed.
QCoro::Task<> storeTotalPages(std::shared_ptr<KvStore> store, QString key, qint64 pages)
{
    QCoro::Task<bool> storing = store->setInt(key, pages);
    co_await std::move(storing);
}

} // namespace

// Passes the page size and typography to m_pagination and acts only on its outcome: a new
// pagination stores the page count, and changed numbers refresh the dock. A layout that changes
// neither costs no write and no notification.
void WordViewerState::ensurePagination(double height, double width)
{
    if (m_disposed)
        return;
    const auto [fontSize, lineHeight] = typography();
    const BookPagination::Outcome outcome
        = m_pagination.ensure(*m_place, m_segments, fontSize, lineHeight, height, width);
    // Without segments nothing is stored, so a layout before the content arrives does not
    // overwrite the count known from earlier.
    if (outcome.paginated && !m_segments.isEmpty() && m_deps.store) {
        // The bookshelf shows the page count of the last pagination.
        GlobalErrorHandler::startGuarded(
            storeTotalPages(m_deps.store, totalPagesKey(book().id), m_place->bookPages().size()));
    }
    if (outcome.numbersChanged && m_place->isBookPageTurnMode() && m_showControls) {
        // After the current layout: the page dock shows the new numbers.
        std::shared_ptr<bool> alive = m_alive;
        // The zero delay lets the running layout return first; notifying from inside it could ask
        // for a new layout halfway through. The copied flag is tested before any member is read.
        m_pageDockRefresh = m_deps.clock.singleShot(std::chrono::milliseconds(0), [this, alive] {
            if (*alive && !m_disposed && m_view.changed)
                m_view.changed();
        });
    }
}

void WordViewerState::onBookPageChanged(int index)
{
    if (m_disposed || !*m_alive)
        return;
    m_place->onPageChanged(index);
    if (m_view.changed)
        m_view.changed();
}

std::optional<QString> WordViewerState::chapterTitleForPage(const QList<int> &page) const
{
    return BookPageFacts::chapterTitleForPage(page, m_segments, book().title);
}

// The toggle itself runs as the last part of the condition below, so a closed reader or content
// that did not load is left unaltered, and a toggle that reports no change ends here. The mark is
// shown before the file is written; a failed write only brings up a message and does not take the
// mark back.
QCoro::Task<> WordViewerState::toggleUnderlineSegment(int position)
{
    // An error paragraph in place of content that did not load is no part of the book: nothing marks or saves it.
    if (m_disposed || !m_contentLoaded || !ReaderSegmentActions::toggleUnderline(m_segments, m_segmentMaps, position))
        co_return;
    m_deps.editing->markChangesPending();
    if (m_view.segmentChanged)
        m_view.segmentChanged(position);
    if (m_view.changed)
        m_view.changed();

    // Copied before the wait, because the reader may be destroyed while the file is being written;
    // members are read afterwards only if the flag still holds.
    std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<std::optional<QString>> saving = m_underlineSaves.save(
        m_bookDirectoryPath, m_documentRoot, m_segmentMaps, position, m_segments[position].isUnderlined());
    const std::optional<QString> failure = co_await std::move(saving);
    if (failure && *alive && m_view.showError)
        m_view.showError(ReaderTexts::segmentsSaveFailedPrefix + *failure);
}

void WordViewerState::onSegmentsEdited()
{
    if (m_disposed)
        return;
    // An edit can shift segment positions, and narration highlights are looked up through this
    // index, so it is rebuilt before the view is told.
    m_segmentIndex.rebuild(m_segments);
    GlobalErrorHandler::startGuarded(m_search->refreshIfNeeded());
    if (m_view.changed)
        m_view.changed();
}

void WordViewerState::notifyChanged()
{
    if (!m_disposed && m_view.changed)
        m_view.changed();
}

// Writes the whole document, not one mark. After a broken load the segment maps are empty and
// m_contentLoaded is false, so the check keeps that empty state from being written out.
QCoro::Task<> WordViewerState::saveSegmentsToFile()
{
    if (m_disposed || !m_contentLoaded)
        co_return;
    std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<std::optional<QString>> saving
        = m_underlineSaves.saveDocument(m_bookDirectoryPath, m_documentRoot, m_segmentMaps);
    const std::optional<QString> failure = co_await std::move(saving);
    if (failure && *alive && m_view.showError)
        m_view.showError(ReaderTexts::segmentsSaveFailedPrefix + *failure);
}

bool WordViewerState::showsPageDock() const
{
    const ReaderEditingState &editing = *m_deps.editing;
    // One page leaves nothing to slide through. Pending changes hide the dock only for a user who
    // can edit.
    return m_showControls && m_place->isBookPageTurnMode() && m_place->bookPages().size() >= 2
        && !editing.isBulkDeleteMode() && !(editing.canEdit() && editing.hasPendingChanges());
}

std::optional<ReaderPageDockModel> WordViewerState::pageDock() const
{
    return ReaderPageDockModel::of(int(m_place->bookPages().size()), m_place->currentBookPage(), m_sliderBookPage);
}

// Only remembers the page under the slider. The current page and the stored place wait for the
// release, so a drag across many pages ends in one save at most.
void WordViewerState::onDockSliderMoved(double value)
{
    if (m_disposed)
        return;
    m_sliderBookPage = ReaderPageDockModel::nearest(value);
    changed();
}

void WordViewerState::onDockSliderReleased(double value)
{
    if (m_disposed)
        return;
    const int last = int(m_place->bookPages().size()) - 1;
    const int target = std::clamp(ReaderPageDockModel::nearest(value), 0, std::max(0, last));
    // Cleared before the view is told, so the dock goes back to following the current page.
    // Releasing on the page already open saves nothing.
    m_sliderBookPage.reset();
    const bool moved = target != m_place->currentBookPage();
    if (moved)
        m_place->setCurrentBookPage(target);
    changed();
    if (moved)
        GlobalErrorHandler::startGuarded(m_place->saveReadingProgress(false));
}
