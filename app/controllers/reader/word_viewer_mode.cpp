// The reader state's mode switch and page dock: the place carried from scroll offsets to pages and back, the
// placing of the list after leaving page mode, and the dock's slider.
#include "app/controllers/reader/reader_scroll_port.h"
#include "app/controllers/reader/word_viewer_state.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/services/reader/reader_read_aloud.h"
#include "app/storage/kv_store.h"
#include "app/utils/async/clock.h"

#include <algorithm>
#include <cmath>

namespace {

// One frame at 60 Hz: the new mode's layout runs before the next step looks at it.
constexpr std::chrono::milliseconds kFrame {16};

// The store and the key are taken by value, so the coroutine keeps both alive across its two waits
// even if the reader closes in between. The bool results of the writes are dropped.
QCoro::Task<> storeModes(std::shared_ptr<KvStore> store, QString bookKey, bool pageMode)
{
    // The global choice first: a book opened later without its own key takes it.
    QCoro::Task<bool> global = store->setBool(ReadingPlaceController::globalModeKey(), pageMode);
    co_await std::move(global);
    QCoro::Task<bool> own = store->setBool(bookKey, pageMode);
    co_await std::move(own);
}

} // namespace

// The order of steps matters: the first save and the page estimate need the controller still in
// the old mode, then the flag flips, and only then is the place for the next pagination handed
// over. Page mode finishes in a timer one frame later, scroll mode in one of the retrying methods
// below. Asking for the mode already on returns before anything is saved or written.
void WordViewerState::setBookPageTurnMode(bool pageMode)
{
    if (m_disposed || m_place->isBookPageTurnMode() == pageMode)
        return;
    startSave(); // the place in the mode being left
    m_place->cancelScrollSave();
    if (m_deps.store)
        GlobalErrorHandler::startGuarded(
            storeModes(m_deps.store, ReadingPlaceController::modeKey(book().id), pageMode));
    // Taken before the flag flips, because it works from the scroll place. The estimate counts
    // from 1 and 0 means none, so an estimate of 5 is saved below as page index 4.
    const int estimatedPage = pageMode ? m_place->estimateScrollReadPage() : 0;

    const int segmentCount = int(m_segments.size());
    // The spoken segment leads only while read-aloud runs: after an error or a stop its last position is stale.
    const bool readAloudActive = m_readAloud && m_readAloud->state().isActive();
    const std::optional<int> spokenNow = readAloudActive ? m_ttsActiveSegmentPosition : std::nullopt;
    // A position outside the segments, such as 40 in a list of 40, is dropped here, so the saved
    // place falls back to the scroll fraction or the page.
    const std::optional<int> spoken
        = spokenNow && *spokenNow >= 0 && *spokenNow < segmentCount ? spokenNow : std::nullopt;
    m_place->setBookPageTurnMode(pageMode);
    m_sliderBookPage.reset();
    m_pagination.reset(*m_place); // the next layout paginates and restores afresh
    if (pageMode && estimatedPage > 0) {
        std::optional<int> segment = spoken;
        const double fraction = m_place->scrollFraction().value_or(0);
        // With 11 segments a fraction of 0.25 gives 0.25 * 10 = 2.5, rounded to index 3. Without a
        // fraction above 0 the segment stays empty and only the page is carried over.
        if (!segment && segmentCount > 0 && fraction > 0)
            segment = std::clamp(int(std::round(fraction * (segmentCount - 1))), 0, segmentCount - 1);
        m_place->setSavedBookPlace(estimatedPage - 1, segment);
    } else {
        const QList<QList<int>> &pages = m_place->bookPages();
        std::optional<int> segment = spoken;
        if (!segment && !pages.isEmpty()) {
            // The first segment stands for the whole page. The clamp needs at least one page,
            // which the check above ensures.
            const QList<int> &page = pages[std::clamp(m_place->currentBookPage(), 0, int(pages.size()) - 1)];
            if (!page.isEmpty())
                segment = page.first();
        }
        m_place->setSavedBookPlace(m_place->currentBookPage(), segment);
    }
    m_place->clearBookPageRestored();
    changed();

    if (pageMode) {
        m_modeSwitchTimer = m_deps.clock.singleShot(kFrame, [this] {
            if (m_disposed)
                return;
            // Asked again after the frame, since read-aloud may have stopped or moved on
            // meanwhile.
            const std::optional<int> position = m_readAloud && m_readAloud->state().isActive()
                ? m_ttsActiveSegmentPosition
                : std::nullopt;
            if (position && !m_place->bookPages().isEmpty()) {
                if (m_modeSwitchReadAloud.followInPageMode)
                    m_modeSwitchReadAloud.followInPageMode(*position);
                else
                    m_place->followSegment(m_segments, *position);
            }
            // Records the place in the new mode; the save at the top was for the old one.
            startSave();
        });
        return;
    }
    // Exactly one placing runs: the hook, the built-in move to the spoken segment, or the page
    // estimate when nothing is being read.
    if (spokenNow && m_modeSwitchReadAloud.syncScrollInScrollMode)
        m_modeSwitchReadAloud.syncScrollInScrollMode(*spokenNow);
    else if (spokenNow)
        syncScrollToTtsSegmentAfterModeSwitch(*spokenNow);
    else
        syncScrollFromBookPageApproximate();
}

// Turns the current page into a proportional scroll offset. While the scroll view is absent or has
// no metrics it tries again a frame later with one retry fewer, so retries = 2 means at most three
// looks. Tracking stays suppressed through the chain, and every way out must lift it, or scrolling
// would stay untracked.
void WordViewerState::syncScrollFromBookPageApproximate(int retries)
{
    m_place->setSuppressScrollTracking(true);
    m_modeSwitchTimer = m_deps.clock.singleShot(kFrame, [this, retries] {
        if (m_disposed || m_place->isBookPageTurnMode()) {
            m_place->setSuppressScrollTracking(false);
            return;
        }
        ReaderScrollPort *port = m_place->scrollPort();
        const std::optional<ReaderScrollMetrics> metrics = port ? port->metrics() : std::nullopt;
        if (!metrics) {
            if (retries < 1)
                m_place->setSuppressScrollTracking(false);
            else
                syncScrollFromBookPageApproximate(retries - 1);
            return;
        }
        const QList<QList<int>> &pages = m_place->bookPages();
        if (!pages.isEmpty()) {
            const int count = int(pages.size());
            // Page index 3 of 7 pages gives 3 / 6 = 0.5, so an extent of 1000 leads to offset 500.
            // A single page would divide by zero and takes 0 instead.
            const double fraction = count > 1 ? double(m_place->currentBookPage()) / double(count - 1) : 0.0;
            const double extent = std::max(0.0, metrics->maxExtent);
            port->jumpTo(std::clamp(fraction * extent, 0.0, extent));
        }
        // Lifted after the jump, so the jump does not pass for the user's scrolling, and before
        // the new offset is captured and saved.
        m_place->setSuppressScrollTracking(false);
        m_place->captureScrollPosition();
        startSave();
    });
}

// Waits for the list as the page estimate does, but moves to a known segment. Suppression ends
// before the move, and no capture or save is made here.
void WordViewerState::syncScrollToTtsSegmentAfterModeSwitch(int position, int retries)
{
    m_place->setSuppressScrollTracking(true);
    m_modeSwitchTimer = m_deps.clock.singleShot(kFrame, [this, position, retries] {
        if (m_disposed || m_place->isBookPageTurnMode()) {
            m_place->setSuppressScrollTracking(false);
            return;
        }
        ReaderScrollPort *port = m_place->scrollPort();
        if (port && port->metrics()) {
            m_place->setSuppressScrollTracking(false);
            m_place->followSegment(m_segments, position);
            return;
        }
        if (retries < 1)
            m_place->setSuppressScrollTracking(false);
        else
            syncScrollToTtsSegmentAfterModeSwitch(position, retries - 1);
    });
}

bool WordViewerState::showsPageDock() const
{
    const ReaderEditingState &editing = *m_deps.editing;
    return m_showControls && m_place->isBookPageTurnMode() && m_place->bookPages().size() >= 2
        && !editing.isBulkDeleteMode() && !(editing.canEdit() && editing.hasPendingChanges());
}

std::optional<ReaderPageDockModel> WordViewerState::pageDock() const
{
    return ReaderPageDockModel::of(int(m_place->bookPages().size()), m_place->currentBookPage(), m_sliderBookPage);
}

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
    // With 10 pages a value nearest to 12 becomes index 9. With no pages last is -1, and the upper
    // bound is raised to 0 because std::clamp needs ordered bounds.
    const int target = std::clamp(ReaderPageDockModel::nearest(value), 0, std::max(0, last));
    m_sliderBookPage.reset();
    const bool moved = target != m_place->currentBookPage();
    if (moved)
        m_place->setCurrentBookPage(target);
    changed();
    if (moved)
        GlobalErrorHandler::startGuarded(m_place->saveReadingProgress(false));
}
