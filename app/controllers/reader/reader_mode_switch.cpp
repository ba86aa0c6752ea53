/*
 * Switches the reader between scroll and page mode and carries the place across. One call stores
 * the choice, works out a page and a segment from the mode being left, hands them to the place
 * controller and resets the pagination. Work that needs the new layout runs a frame later from
 * m_timer and first tests again whether the reader is disposed. On the way to scroll mode the two
 * sync methods re-arm themselves until the scroll view reports metrics, with scroll tracking held
 * off meanwhile.
 */
#include "app/controllers/reader/reader_mode_switch.h"

#include "app/controllers/reader/book_pagination.h"
#include "app/controllers/reader/reader_scroll_port.h"
#include "app/controllers/reader/reading_place_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/storage/kv_store.h"
#include "app/utils/async/clock.h"

#include <algorithm>
#include <cmath>

namespace {

// One frame at 60 Hz: the new mode's layout runs before the next step looks at it.
constexpr std::chrono::milliseconds kFrame {16};

// The arguments are taken by value, so the store and the key stay alive in the coroutine while the
// writes are pending; the caller does not wait for them.
QCoro::Task<> storeModes(std::shared_ptr<KvStore> store, QString bookKey, bool pageMode)
{
    // The global choice first: a book opened later without its own key takes it.
    QCoro::Task<bool> global = store->setBool(ReadingPlaceController::globalModeKey(), pageMode);
    co_await std::move(global);
    QCoro::Task<bool> own = store->setBool(bookKey, pageMode);
    co_await std::move(own);
}

} // namespace

ReaderModeSwitch::ReaderModeSwitch(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{
}

void ReaderModeSwitch::setBookPageTurnMode(bool pageMode)
{
    if (m_deps.disposed() || m_deps.place.isBookPageTurnMode() == pageMode)
        return;
    m_deps.save(); // the place in the mode being left
    m_deps.place.cancelScrollSave();
    if (m_deps.store)
        GlobalErrorHandler::startGuarded(
            storeModes(m_deps.store, ReadingPlaceController::modeKey(m_deps.place.book().id), pageMode));
    // Taken before the mode flips. The estimate counts from 1, hence the "- 1" where it is saved;
    // 0 means there is none and leads to the branch that keeps the current page.
    const int estimatedPage = pageMode ? m_deps.place.estimateScrollReadPage() : 0;

    const int segmentCount = int(m_deps.segments().size());
    // The spoken segment leads only while read-aloud runs: after an error or a stop its last position is stale.
    const std::optional<int> spokenNow = m_deps.spokenWhileReading();
    // A spoken position outside the segment list is dropped here, so the saved place falls back to
    // the fraction or the page.
    const std::optional<int> spoken
        = spokenNow && *spokenNow >= 0 && *spokenNow < segmentCount ? spokenNow : std::nullopt;
    m_deps.place.setBookPageTurnMode(pageMode);
    m_deps.releaseSlider();
    m_deps.pagination.reset(m_deps.place); // the next layout paginates and restores afresh
    if (pageMode && estimatedPage > 0) {
        std::optional<int> segment = spoken;
        const double fraction = m_deps.place.scrollFraction().value_or(0);
        // The scroll fraction picks the segment: 0.25 of 11 segments gives round(2.5) = 3. At
        // fraction 0 the segment stays unset and only the page is saved.
        if (!segment && segmentCount > 0 && fraction > 0)
            segment = std::clamp(int(std::round(fraction * (segmentCount - 1))), 0, segmentCount - 1);
        m_deps.place.setSavedBookPlace(estimatedPage - 1, segment);
    } else {
        const QList<QList<int>> &pages = m_deps.place.bookPages();
        std::optional<int> segment = spoken;
        // The first segment of the current page marks the place. With no pages, or an empty page,
        // the page number is saved alone.
        if (!segment && !pages.isEmpty()) {
            const QList<int> &page = pages[std::clamp(m_deps.place.currentBookPage(), 0, int(pages.size()) - 1)];
            if (!page.isEmpty())
                segment = page.first();
        }
        m_deps.place.setSavedBookPlace(m_deps.place.currentBookPage(), segment);
    }
    m_deps.place.clearBookPageRestored();
    m_deps.changed();

    if (pageMode) {
        m_timer = m_deps.clock.singleShot(kFrame, [this] {
            if (m_deps.disposed())
                return;
            const std::optional<int> position = m_deps.spokenWhileReading();
            if (position && !m_deps.place.bookPages().isEmpty()) {
                if (m_readAloud.followInPageMode)
                    m_readAloud.followInPageMode(*position);
                else
                    m_deps.place.followSegment(m_deps.segments(), *position);
            }
            m_deps.save();
        });
        return;
    }
    if (spokenNow && m_readAloud.syncScrollInScrollMode)
        m_readAloud.syncScrollInScrollMode(*spokenNow);
    else if (spokenNow)
        syncScrollToTtsSegmentAfterModeSwitch(*spokenNow);
    else
        syncScrollFromBookPageApproximate();
}

// Maps the page to the same share of the scroll range: page index 2 of 5 is 2 / 4 = 0.5, so an
// extent of 3000 gives offset 1500. The first and last page land on the two ends. The default of 5
// retries means up to 6 frames.
void ReaderModeSwitch::syncScrollFromBookPageApproximate(int retries)
{
    m_deps.place.setSuppressScrollTracking(true);
    m_timer = m_deps.clock.singleShot(kFrame, [this, retries] {
        // A return to page mode during the wait ends it. Each way out turns tracking on again;
        // only a retry leaves it off.
        if (m_deps.disposed() || m_deps.place.isBookPageTurnMode()) {
            m_deps.place.setSuppressScrollTracking(false);
            return;
        }
        ReaderScrollPort *port = m_deps.place.scrollPort();
        const std::optional<ReaderScrollMetrics> metrics = port ? port->metrics() : std::nullopt;
        if (!metrics) {
            if (retries < 1)
                m_deps.place.setSuppressScrollTracking(false);
            else
                syncScrollFromBookPageApproximate(retries - 1);
            return;
        }
        const QList<QList<int>> &pages = m_deps.place.bookPages();
        if (!pages.isEmpty()) {
            const int count = int(pages.size());
            const double fraction = count > 1 ? double(m_deps.place.currentBookPage()) / double(count - 1) : 0.0;
            const double extent = std::max(0.0, metrics->maxExtent);
            port->jumpTo(std::clamp(fraction * extent, 0.0, extent));
        }
        m_deps.place.setSuppressScrollTracking(false);
        // The position is captured after the jump and before the save, so the save follows the new
        // offset.
        m_deps.place.captureScrollPosition();
        m_deps.save();
    });
}

// Waits for metrics like the page variant, but then moves to the segment itself, so no page
// fraction is needed.
void ReaderModeSwitch::syncScrollToTtsSegmentAfterModeSwitch(int position, int retries)
{
    m_deps.place.setSuppressScrollTracking(true);
    m_timer = m_deps.clock.singleShot(kFrame, [this, position, retries] {
        if (m_deps.disposed() || m_deps.place.isBookPageTurnMode()) {
            m_deps.place.setSuppressScrollTracking(false);
            return;
        }
        ReaderScrollPort *port = m_deps.place.scrollPort();
        if (port && port->metrics()) {
            m_deps.place.setSuppressScrollTracking(false);
            m_deps.place.followSegment(m_deps.segments(), position);
            return;
        }
        if (retries < 1)
            m_deps.place.setSuppressScrollTracking(false);
        else
            syncScrollToTtsSegmentAfterModeSwitch(position, retries - 1);
    });
}
