/*
 * Loads, tracks and stores where the reader is in a book, as a scroll offset or as a page. A load
 * closes the gates on saving, reads the stored place and picks the mode; restoring the scroll
 * offset or the page then opens the gate for that mode. Each save copies its values into a
 * snapshot and goes through a write queue keyed by book, so it can finish after the controller is
 * gone. What such late work still needs lives in the shared Reports.
 */
#include "app/controllers/reader/reading_place_controller.h"

#include "app/controllers/reader/reader_scroll_port.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/progress/book_reading_position_service.h"
#include "app/services/progress/reader_position_write_queue.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/services/reader/reading_place_services.h"
#include "app/services/reader/reading_session.h"
#include "app/storage/prefs_store.h"
#include "app/utils/async/clock.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The book's id is appended to each prefix. Changing a prefix or the global key makes values
// already stored under it unreachable.
const QString kScrollPrefix = u"scroll_position_"_s;
const QString kModePrefix = u"book_page_turn_mode_"_s;
const QString kGlobalMode = u"global_book_page_turn_mode"_s;
const QString kTtsSegmentPrefix = u"book_tts_segment_"_s;

// A point counts only when both coordinates are stored and finite; finiteness is tested first
// because a NaN would pass through the clamp. A stored (1.4, 0.5) becomes (1.0, 0.5).
std::optional<QPointF> storedPoint(const KvStore &store, const QString &xKey, const QString &yKey)
{
    const std::optional<double> x = store.getDouble(xKey);
    const std::optional<double> y = store.getDouble(yKey);
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y))
        return std::nullopt;
    return QPointF(std::clamp(*x, 0.0, 1.0), std::clamp(*y, 0.0, 1.0));
}

// Counts UTF-16 code units. A segment that has text is measured by it alone, even when it is
// empty; parts are summed only when there is no text, and parts without a string "text" add
// nothing.
qint64 textUnits(const Segment &segment)
{
    if (segment.text())
        return segment.text()->size();
    qint64 units = 0;
    if (const std::optional<ordered_json> &parts = segment.parts(); parts && parts->is_array()) {
        for (const ordered_json &part : *parts) {
            if (part.is_object() && part.contains("text") && part["text"].is_string())
                units += QString::fromStdString(part["text"].get<std::string>()).size();
        }
    }
    return units;
}

} // namespace

// Shared by the controller and its running saves, so a save can finish and update the counters
// after the controller is destroyed. The percent fields start at -1, which no real percent equals,
// so a first save at 0 percent still counts as a change.
struct ReadingPlaceController::Reports {
    BookModel book;
    std::shared_ptr<ReadingPlaceServices> services;
    int lastSavedPercent = -1;
    int lastTrackedPercent = -1;
    bool readProgressPushed = false;
    bool mounted = true;
};

// Everything a save takes when it is called, before any wait.
struct ReadingPlaceController::Snapshot {
    std::shared_ptr<Reports> reports;
    std::shared_ptr<BookReadingPositionService> positions;
    std::shared_ptr<KvStore> store;
    bool force = false;
    bool pageMode = false;
    std::optional<int> page;
    std::optional<int> pageSegment;
    double offset = 0;
    double progress = 0;
    qint64 seconds = 0;
    QDateTime openedAt;
    std::optional<QDateTime> sessionStart;
    qint64 sessionSeconds = 0;
    std::optional<QString> ownerId;
    // Asked again while the save runs, unlike ownerId, which is fixed when the save is called.
    std::function<std::optional<QString>()> currentOwnerId;
};

ReadingPlaceController::ReadingPlaceController(BookModel book, Dependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_reports(std::make_shared<Reports>())
    , m_positions(std::make_shared<BookReadingPositionService>(m_deps.store))
    , m_openedAt(m_deps.clock.nowUtc())
{
    m_reports->book = std::move(book);
    m_reports->services = m_deps.services;
}

ReadingPlaceController::~ReadingPlaceController()
{
    // Tasks still waiting hold Reports and read this flag before they touch the controller's own
    // members.
    m_reports->mounted = false;
}

const BookModel &ReadingPlaceController::book() const
{
    return m_reports->book;
}

int ReadingPlaceController::lastSavedPercent() const
{
    return m_reports->lastSavedPercent;
}

int ReadingPlaceController::lastTrackedPercent() const
{
    return m_reports->lastTrackedPercent;
}

bool ReadingPlaceController::readProgressPushed() const
{
    return m_reports->readProgressPushed;
}

// Saves compare whole percents, so moving from 0.501 to 0.504 stays at 50 and does not count as a
// change.
int ReadingPlaceController::percentOf(double progress)
{
    return int(std::round(100.0 * progress)); // std::round takes halves away from zero
}

// Closes the gates before a load: onScroll ignores events and saveReadingProgress writes nothing,
// so starting values can't replace the stored place. Tracking stays suppressed after the load
// until the scroll restore ends. A restore still waiting is dropped, since it belongs to the
// earlier load.
void ReadingPlaceController::beginLoad()
{
    m_scrollRestoreTimer.cancel();
    m_progressLoaded = false;
    m_suppressScrollTracking = true;
}

QCoro::Task<> ReadingPlaceController::loadReadingProgress()
{
    const QString bookId = book().id;
    std::shared_ptr<Reports> reports = m_reports;
    std::shared_ptr<BookReadingPositionService> positions = m_positions; // the screen may close meanwhile
    // Earlier writes for this book, perhaps from a screen just closed, must land first, or the
    // load would read an older place.
    QCoro::Task<> waiting = ReaderPositionWriteQueue::waitFor(queueKey(bookId));
    co_await std::move(waiting);
    QCoro::Task<std::optional<BookPagePosition>> loadingPage = positions->loadPagePosition(bookId);
    const std::optional<BookPagePosition> pagePosition = co_await std::move(loadingPage);
    QCoro::Task<double> loadingProgress = reports->services->storedReadingProgress(bookId);
    const double storedProgress = co_await std::move(loadingProgress);
    // Reports is tested first: if the controller is gone, m_deps is gone with it, and only the
    // local copies may be used.
    if (!reports->mounted || !m_deps.mounted())
        co_return;

    const KvStore &store = *m_deps.store;
    const std::optional<double> offset = store.getDouble(kScrollPrefix + bookId);
    m_scrollOffset = offset && std::isfinite(*offset) && *offset > 0 ? *offset : 0.0;
    // Without a measured fraction, a save falls back to the book's own progress.
    m_scrollFraction.reset();
    const std::optional<qint64> tts = store.getInt(kTtsSegmentPrefix + bookId);
    m_ttsSavedSegmentPosition = tts && *tts >= 0 ? std::optional<int>(int(*tts)) : std::nullopt;
    if (const auto orb = storedPoint(store, u"word_viewer_tts_orb_x"_s, u"word_viewer_tts_orb_y"_s))
        m_ttsOrbPosition = *orb;
    if (const auto dock = storedPoint(store, u"word_viewer_tts_dock_x"_s, u"word_viewer_tts_dock_y"_s))
        m_ttsDockPosition = *dock;

    // The book's own stored mode wins, then evidence of use, then the global setting. With no
    // stored mode, an offset of 350 and a stored page 4, the book opens in scroll mode, because
    // the offset is tested before the page.
    if (const std::optional<bool> mode = store.getBool(kModePrefix + bookId))
        m_isBookPageTurnMode = *mode;
    else if (m_scrollOffset > 0)
        m_isBookPageTurnMode = false;
    else if (pagePosition)
        m_isBookPageTurnMode = true;
    else
        m_isBookPageTurnMode = store.getBool(kGlobalMode).value_or(false);

    m_progressLoaded = true;
    m_savedBookPage = pagePosition ? std::optional<int>(pagePosition->page) : std::nullopt;
    // The segment helps to find the page again when the page division has changed. If no page
    // segment is stored, the last spoken segment takes its place.
    m_savedBookPageSegment
        = pagePosition && pagePosition->segmentPosition ? pagePosition->segmentPosition : m_ttsSavedSegmentPosition;
    m_bookPageRestored = false;
    if (pagePosition)
        m_currentBookPage = pagePosition->page;

    // A stored 0 leaves the progress the book came with. A stored 0.42 sets lastSavedPercent to
    // 42, so a first save at the same place is not sent as a change.
    if (storedProgress > 0) {
        reports->book.readingProgress = std::clamp(storedProgress, 0.0, 1.0);
        reports->lastSavedPercent = percentOf(reports->book.readingProgress);
    }
}

// Schedules one attempt to return to the stored offset. previousMax is the scroll extent the last
// attempt saw, and retries limits how often it goes on. In page mode there is nothing to scroll,
// so tracking is released at once.
void ReadingPlaceController::restoreBookScrollPosition(std::optional<double> previousMax, int retries)
{
    if (!m_deps.mounted() || m_isBookPageTurnMode) {
        m_suppressScrollTracking = false;
        return;
    }
    // After the next frame: the view lays the content out first.
    m_scrollRestoreTimer = m_deps.clock.singleShot(
        std::chrono::milliseconds(0), [this, previousMax, retries] { restoreAttempt(previousMax, retries); });
}

void ReadingPlaceController::restoreAttempt(std::optional<double> previousMax, int retries)
{
    // Tested again because the mode may have changed or the screen closed while the timer ran.
    if (!m_deps.mounted() || m_isBookPageTurnMode) {
        m_suppressScrollTracking = false;
        return;
    }
    const std::optional<ReaderScrollMetrics> metrics = m_scroll ? m_scroll->metrics() : std::nullopt;
    // A zero extent with a stored offset above zero is taken as content not laid out yet, and is
    // handled like missing metrics.
    if (metrics && !(m_scrollOffset > 0 && metrics->maxExtent <= 0)) {
        const double target = std::clamp(m_scrollOffset, 0.0, std::max(0.0, metrics->maxExtent));
        m_scroll->jumpTo(target);
        // The list may still be growing. With 5000 stored and an extent of 3000, it jumps to 3000
        // and waits; if the extent is then 6000 it reaches 5000, but if it is still 3000 that is
        // accepted as the end. m_scrollOffset keeps the goal of 5000 until the restore finishes.
        if (retries > 0 && target < m_scrollOffset && (!previousMax || metrics->maxExtent != *previousMax)) {
            const double seen = metrics->maxExtent;
            m_scrollRestoreTimer = m_deps.clock.singleShot(
                kRestoreRetryPause, [this, seen, retries] { restoreBookScrollPosition(seen, retries - 1); });
            return;
        }
        m_scrollOffset = target;
        m_suppressScrollTracking = false;
        captureScrollPosition();
        return;
    }
    // The attempts are used up. Tracking must be released here too, or scroll mode would never
    // save again.
    if (retries < 1) {
        m_suppressScrollTracking = false;
        captureScrollPosition();
        return;
    }
    // No usable extent was seen, so the next attempt gets none to compare with.
    m_scrollRestoreTimer = m_deps.clock.singleShot(
        kRestoreRetryPause, [this, retries] { restoreBookScrollPosition(std::nullopt, retries - 1); });
}

// Overscroll is clamped away: pixels of -30 give offset 0. Content that fits the viewport has no
// extent and gives fraction 0, which also avoids dividing by zero. Without metrics the earlier
// values stay.
void ReadingPlaceController::captureScrollPosition()
{
    const std::optional<ReaderScrollMetrics> metrics = m_scroll ? m_scroll->metrics() : std::nullopt;
    if (!metrics)
        return;
    const double extent = std::max(0.0, metrics->maxExtent);
    const double offset = std::clamp(metrics->pixels, 0.0, extent);
    m_scrollOffset = offset;
    m_scrollFraction = extent > 0 ? std::clamp(offset / extent, 0.0, 1.0) : 0.0;
}

void ReadingPlaceController::onScroll()
{
    if (!m_progressLoaded || m_suppressScrollTracking || m_deps.editing.isExportingOrCapturing())
        return;
    captureScrollPosition();
    if (m_scrollSaveTimer.isActive())
        return; // a long scroll saves about every 400 ms, not once at its end
    // The timer carries no position; the save measures the place anew when it fires, so movement
    // during the delay is included.
    m_scrollSaveTimer = m_deps.clock.singleShot(kScrollSaveDelay, [this] {
        if (!m_deps.mounted())
            return;
        QCoro::Task<> saving = saveReadingProgress(false);
        GlobalErrorHandler::startGuarded(std::move(saving));
    });
}

// A scroll save still waiting is dropped, not run.
void ReadingPlaceController::cancelTimers()
{
    m_scrollSaveTimer.cancel();
    m_scrollRestoreTimer.cancel();
}

// Besides returning the progress, this refreshes m_savedBookPage and its segment, which
// saveReadingProgress copies right after the call. On the third of five pages the result is 2 / 4
// = 0.5.
std::optional<double> ReadingPlaceController::pageProgress()
{
    if (m_bookPages.isEmpty())
        return std::nullopt;
    const int count = int(m_bookPages.size());
    // The pages may have been divided anew into fewer since the current page was set.
    const int page = std::clamp(m_currentBookPage, 0, count - 1);
    m_savedBookPage = page;
    m_savedBookPageSegment = m_bookPages[page].isEmpty() ? std::nullopt : std::optional<int>(m_bookPages[page].first());
    // Also keeps count - 1 from being zero in the division below.
    if (count < 2)
        return 0.0;
    if (page < count - 1)
        return double(page) / double(count - 1);
    // The last page counts as 0.99 until it has been shown for kLastPageSettle, so flipping to the
    // end does not finish the book at once.
    if (!m_lastPageReachedAt)
        return 0.99;
    const qint64 shownMs = m_lastPageReachedAt->msecsTo(m_deps.clock.nowUtc());
    return shownMs >= std::chrono::milliseconds(kLastPageSettle).count() ? 1.0 : 0.99;
}

QCoro::Task<> ReadingPlaceController::saveReadingProgress(bool force)
{
    const QString key = queueKey(book().id);
    // Page mode needs its page restored and scroll mode needs tracking released; before that, the
    // current values are not yet the reader's place and would overwrite the stored one.
    const bool gatesOpen = m_progressLoaded && m_deps.contentReady() && !m_deps.editing.isExportingOrCapturing()
        && (m_isBookPageTurnMode ? m_bookPageRestored : !m_suppressScrollTracking);
    if (!gatesOpen) {
        // Even when nothing is written, the caller waits for the writes already queued for this
        // book.
        QCoro::Task<> pending = ReaderPositionWriteQueue::waitFor(key);
        co_await std::move(pending);
        co_return;
    }
    m_deps.session.start();

    // The write may wait in the queue while the reader moves on or the screen closes, so
    // everything is copied now and the queued function captures only the snapshot.
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->reports = m_reports;
    snapshot->positions = m_positions;
    snapshot->store = m_deps.store;
    snapshot->force = force;
    snapshot->pageMode = m_isBookPageTurnMode;
    snapshot->sessionStart = m_deps.session.sessionStart();
    snapshot->sessionSeconds = m_deps.session.elapsedSeconds();
    snapshot->ownerId = m_ownerId;
    snapshot->currentOwnerId = m_deps.currentOwnerId;
    std::optional<double> progress;
    if (m_isBookPageTurnMode) {
        // Without pages there is no progress and the snapshot's page stays empty, so runSave
        // leaves the stored page as it is.
        progress = pageProgress();
        if (progress) {
            snapshot->page = m_savedBookPage;
            snapshot->pageSegment = m_savedBookPageSegment;
        }
    } else {
        captureScrollPosition();
        progress = m_scrollFraction;
    }
    snapshot->offset = m_scrollOffset;
    snapshot->progress = std::clamp(progress.value_or(book().readingProgress), 0.0, 1.0);
    snapshot->openedAt = m_openedAt;
    // Counted from the controller's construction, separately from the session's own seconds.
    snapshot->seconds = m_openedAt.secsTo(m_deps.clock.nowUtc());

    QCoro::Task<> writing = ReaderPositionWriteQueue::write(key, [snapshot] { return runSave(snapshot); });
    co_await std::move(writing);
}

// Stores the place and mode first and calls the services afterwards, so an exception from a
// service leaves the place stored. Each later step has its own threshold, and the early returns
// end the rest, so the order of the blocks matters.
QCoro::Task<> ReadingPlaceController::runSave(std::shared_ptr<Snapshot> snapshot)
{
    Reports &reports = *snapshot->reports;
    ReadingPlaceServices &services = *reports.services;
    const QString bookId = reports.book.id;
    PrefsStore prefs(snapshot->store);
    if (snapshot->pageMode) {
        if (snapshot->page) {
            QCoro::Task<> storing
                = snapshot->positions->savePagePosition(bookId, *snapshot->page, snapshot->pageSegment);
            co_await std::move(storing);
        }
    } else {
        QCoro::Task<bool> storing = prefs.setDouble(kScrollPrefix + bookId, snapshot->offset);
        co_await std::move(storing);
    }
    QCoro::Task<bool> storingMode = prefs.setBool(kModePrefix + bookId, snapshot->pageMode);
    co_await std::move(storingMode);

    reports.book.readingProgress = snapshot->progress;
    const qint64 seconds = snapshot->seconds;
    if (seconds >= 5) {
        QCoro::Task<> goal = services.recordSessionProgress(bookId, seconds, snapshot->openedAt);
        co_await std::move(goal);
    }
    const int percent = percentOf(snapshot->progress);
    // At 82 percent after 30 seconds nothing is pushed; a save after 60 seconds does it. The flag
    // is set before the push starts, so a save that runs meanwhile does not start a second one.
    if (reports.mounted && !reports.readProgressPushed && percent >= 80 && seconds >= 45) {
        reports.readProgressPushed = true;
        GlobalErrorHandler::startGuarded(pushReadProgress(snapshot->reports, bookId, percent, seconds));
    }
    // force refreshes the continue-reading entry even at an unchanged percent; it does not carry
    // past the percent check further down.
    if (snapshot->ownerId && !snapshot->ownerId->isEmpty()
        && (snapshot->force || percent != reports.lastSavedPercent)) {
        QCoro::Task<> continuing = services.recordContinueReading(reports.book, *snapshot->ownerId, snapshot->progress);
        co_await std::move(continuing);
    }
    // The account may have changed during the waits above, so the session is recorded only if the
    // present owner is still the one in the snapshot.
    if (snapshot->ownerId && snapshot->sessionStart && snapshot->sessionSeconds >= ReadingSession::kCountedSeconds
        && snapshot->currentOwnerId && snapshot->currentOwnerId() == snapshot->ownerId) {
        QCoro::Task<> reminding = services.recordReminderSession(
            snapshot->sessionSeconds, reports.book, *snapshot->sessionStart, *snapshot->ownerId);
        co_await std::move(reminding);
    }
    if (percent == reports.lastSavedPercent)
        co_return;
    reports.lastSavedPercent = percent;
    QCoro::Task<> updating = services.updateReadingProgress(bookId, snapshot->progress);
    co_await std::move(updating);
    {
        // Goes through a queue of its own and is not awaited, so the position queue is not held
        // up. The captured pointer keeps the services alive until it is done.
        std::shared_ptr<ReadingPlaceServices> held = reports.services;
        const double progress = snapshot->progress;
        QCoro::Task<> library = ReaderPositionWriteQueue::write(u"book-progress:"_s + bookId,
            [held, bookId, progress] { return held->updateLibraryProgress(bookId, progress); });
        GlobalErrorHandler::startGuarded(std::move(library));
    }
    if (seconds < 10)
        co_return;
    // Below 90 percent, events are at least ten points apart: after 40, a save at 47 is skipped
    // and one at 50 is tracked. The starting -1 lets the first one through, and from 90 up every
    // changed percent passes.
    const bool smallStep
        = percent < 90 && reports.lastTrackedPercent >= 0 && std::abs(percent - reports.lastTrackedPercent) < 10;
    if (smallStep)
        co_return;
    reports.lastTrackedPercent = percent;
    QString eventType = u"read_progress"_s;
    // From 95 percent the event is "complete" with interest 3; from 25 to 94 it stays
    // "read_progress" with interest 2; below 25 only the event is sent.
    if (percent >= 95) {
        services.recordInterest(reports.book, 3);
        eventType = u"complete"_s;
    } else if (percent >= 25) {
        services.recordInterest(reports.book, 2);
    }
    ordered_json metadata = ordered_json::object();
    if (reports.book.categoryId && !reports.book.categoryId->isEmpty())
        metadata["categoryId"] = reports.book.categoryId->toStdString();
    services.trackEvent(bookId, eventType, metadata, percent, seconds);
}

// Runs detached from the save and holds Reports itself. A false answer and a thrown std::exception
// are treated alike: both clear the flag.
QCoro::Task<> ReadingPlaceController::pushReadProgress(
    std::shared_ptr<Reports> reports, QString bookId, qint64 percent, qint64 seconds)
{
    bool pushed = false;
    try {
        QCoro::Task<bool> pushing = reports->services->pushContentReadProgress(bookId, percent, seconds);
        pushed = co_await std::move(pushing);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Reader: progress push failed:" << error.what();
    }
    if (!pushed)
        reports->readProgressPushed = false; // a later save tries again
}

void ReadingPlaceController::setBookPages(QList<QList<int>> pages)
{
    m_bookPages = std::move(pages);
}

// Needs both the loaded progress and the pages, and does nothing until both are there, so it can
// be called after either arrives. It takes effect once per load, so a later call can't pull the
// reader back, and it opens the save gate for page mode.
void ReadingPlaceController::restoreBookPagePosition()
{
    if (!m_progressLoaded || m_bookPages.isEmpty() || m_bookPageRestored)
        return;
    m_currentBookPage = BookReadingPositionService::resolvePageIndex(
        m_savedBookPage.value_or(m_currentBookPage), m_bookPages, m_savedBookPageSegment);
    m_bookPageRestored = true;
}

void ReadingPlaceController::onPageChanged(int page)
{
    m_currentBookPage = page;
    // Leaving the last page clears the arrival time, while a repeated notification for it keeps
    // the first time, so the settling period is not restarted.
    if (m_bookPages.size() < 2 || page != m_bookPages.size() - 1)
        m_lastPageReachedAt.reset();
    else if (!m_lastPageReachedAt)
        m_lastPageReachedAt = m_deps.clock.nowUtc();
    QCoro::Task<> saving = saveReadingProgress(false);
    GlobalErrorHandler::startGuarded(std::move(saving));
}

void ReadingPlaceController::navigateToBookSegment(int position)
{
    if (m_bookPages.isEmpty())
        return;
    const int target = BookReadingPositionService::resolvePageIndex(m_currentBookPage, m_bookPages, position);
    if (!m_deps.mounted())
        return;
    m_currentBookPage = std::clamp(target, 0, int(m_bookPages.size()) - 1);
    QCoro::Task<> saving = saveReadingProgress(false);
    GlobalErrorHandler::startGuarded(std::move(saving));
}

// Counts the viewports completed at the bottom edge: offset 1500 with a height of 800 gives 2300 /
// 800, so 2. At the top it is 1, and 0 means there is no measured view.
int ReadingPlaceController::estimateScrollReadPage() const
{
    const std::optional<ReaderScrollMetrics> metrics = m_scroll ? m_scroll->metrics() : std::nullopt;
    if (!metrics || metrics->viewportHeight <= 0)
        return 0;
    const double offset = std::clamp(metrics->pixels, 0.0, std::max(0.0, metrics->maxExtent));
    return std::max(1, int(std::floor((offset + metrics->viewportHeight) / metrics->viewportHeight)));
}

// Adds up guessed heights of the segments before position, without needing a layout. At font size
// 18 and line height 1.6, a heading and a 100-unit paragraph give 50 + 3 * 28.8 + 16 = 152.4. A
// position past the end sums the whole list.
double ReadingPlaceController::estimateScrollOffsetForPosition(const QList<Segment> &segments, int position) const
{
    const auto [fontSize, lineHeight] = m_deps.typography ? m_deps.typography() : std::pair {18.0, 1.6};
    const int end = std::clamp(position, 0, int(segments.size()));
    double offset = 0;
    for (int i = 0; i < end; ++i) {
        const Segment &segment = segments[i];
        // Only the first word of the type decides, so "heading 2" is measured as a heading.
        const QString base = segment.type().section(u' ', 0, 0);
        if (base == u"image"_s) {
            offset += 220;
        } else if (base == u"heading"_s) {
            offset += 50;
        } else {
            const bool hasParts = segment.parts() && segment.parts()->is_array() && !segment.parts()->empty();
            if (!segment.text() && !hasParts)
                continue;
            // Assumes 40 units to a line and rounds up, so 41 units take two lines.
            const double lines = std::ceil(double(textUnits(segment)) / 40.0);
            offset += lines * fontSize * lineHeight + 16;
        }
    }
    return offset;
}

// Half a millisecond per unit of distance, within limits: 1000 takes 500 ms, 200 is raised to 300
// ms and 4000 is cut to 800 ms.
std::chrono::milliseconds ReadingPlaceController::scrollDuration(double distance)
{
    return std::chrono::milliseconds(std::clamp<qint64>(qint64(std::abs(distance) / 2.0), 300, 800));
}

void ReadingPlaceController::scrollToSegmentPosition(const QList<Segment> &segments, int position)
{
    const std::optional<ReaderScrollMetrics> metrics = m_scroll ? m_scroll->metrics() : std::nullopt;
    if (!metrics)
        return;
    // Leaves a fifth of the viewport above the segment: an estimate of 2000 with a height of 800
    // scrolls to 1840.
    const double wanted
        = std::max(0.0, estimateScrollOffsetForPosition(segments, position) - 0.2 * metrics->viewportHeight);
    const double target = std::clamp(wanted, 0.0, std::max(0.0, metrics->maxExtent));
    m_scroll->animateTo(target, scrollDuration(target - metrics->pixels));
}

void ReadingPlaceController::followSegment(const QList<Segment> &segments, int position)
{
    if (position < 0)
        return;
    if (m_isBookPageTurnMode)
        navigateToBookSegment(position);
    else
        scrollToSegmentPosition(segments, position);
}

// The first owner set is kept, so later calls can't move this reader's saves to another account. A
// call without an owner leaves the place open for a later one.
void ReadingPlaceController::setLoadedOwner(std::optional<QString> ownerId)
{
    if (m_ownerId || m_guest)
        return;
    m_ownerId = std::move(ownerId);
}

// None or a negative position removes the stored key. The member changes before the write, so the
// controller uses the new value at once; a failed write is only logged and does not reach the
// caller.
QCoro::Task<> ReadingPlaceController::persistTtsSegmentPosition(std::optional<int> position)
{
    if (position && *position < 0)
        position.reset();
    m_ttsSavedSegmentPosition = position;
    PrefsStore prefs(m_deps.store);
    const QString key = kTtsSegmentPrefix + book().id;
    try {
        if (position) {
            QCoro::Task<bool> storing = prefs.setInt(key, *position);
            co_await std::move(storing);
        } else {
            QCoro::Task<bool> removing = prefs.remove(key);
            co_await std::move(removing);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "Reader: the spoken segment was not stored:" << error.what();
    }
}
