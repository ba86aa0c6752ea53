/*
 * Connects the reader's place with its read-aloud engine. It turns the book's segments into
 * records to speak, picks the segment to start from, and moves the page or scroll view as the
 * spoken position changes. Following runs partly through timers, whose callbacks check again that
 * the screen, the mode and the spoken position still fit. The coroutines that need the controller
 * after a wait test a shared alive flag first. Player commands go on to the engine and do nothing
 * when there is none.
 */
#include "app/controllers/reader/reader_tts_controller.h"

#include "app/controllers/reader/book_page_turn_controller.h"
#include "app/controllers/reader/reader_scroll_port.h"
#include "app/controllers/reader/reader_tts_dock_model.h"
#include "app/controllers/reader/reader_tts_texts.h"
#include "app/controllers/reader/reading_place_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/progress/book_reading_position_service.h"
#include "app/services/reader/reader_narration.h"
#include "app/services/reader/reader_read_aloud.h"
#include "app/services/reader/reader_segment_text.h"
#include "app/storage/prefs_store.h"
#include "app/utils/async/clock.h"

#include <QDebug>
#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// These segments get an empty text in collectReadableSegments(), so they are passed over just like
// blank ones.
bool isSkippedForReading(const Segment &segment)
{
    const QString type = segment.baseType();
    return segment.isImage() || segment.isDivider() || segment.isBookCard() || type == u"video"_s || type == u"table"_s;
}

} // namespace

ReaderTtsController::ReaderTtsController(Dependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_alive(std::make_shared<bool>(true))
{
}

// Suspended coroutines hold their own copy of the pointer, so they can still read the flag after
// the controller has gone.
ReaderTtsController::~ReaderTtsController()
{
    *m_alive = false;
}

bool ReaderTtsController::isActive() const
{
    const ReaderReadAloud *readAloud = m_deps.readAloud();
    return readAloud && readAloud->state().isActive();
}

// Positions index the full segment list, not the shorter readable one, so they can be compared
// with pages and scroll positions. For image, A, image, B the result is A at 1 without a break and
// B at 3 with afterBreak set.
QList<ZelmoraTtsBookSegment> ReaderTtsController::collectReadableSegments() const
{
    const QList<Segment> &segments = m_deps.segments();
    QList<ZelmoraTtsBookSegment> readable;
    bool afterBreak = false;
    for (int position = 0; position < segments.size(); ++position) {
        const Segment &segment = segments[position];
        const QString text
            = isSkippedForReading(segment) ? QString() : ReaderSegmentText::plainText(segment, u"\n"_s).trimmed();
        if (text.isEmpty()) {
            // Skipped segments before the first readable one make no break.
            afterBreak = afterBreak || !readable.isEmpty();
            continue;
        }
        const QString type = segment.baseType();
        const bool isChapter = segment.hasTag(u"CHAPTER"_s) || type == u"chapter"_s;
        // A chapter counts as a heading too, and a heading is never marked as a paragraph,
        // whatever its type.
        const bool isHeading = isChapter || type == u"heading"_s || segment.hasTag(u"SUBHEADING"_s)
            || segment.hasTag(u"TITLE"_s) || text.startsWith(u'#');
        ZelmoraTtsBookSegment record;
        record.position = position;
        // A negative index falls back to the position in the list.
        record.highlightIndex = segment.index() >= 0 ? int(segment.index()) : position;
        record.text = text;
        record.isHeading = isHeading;
        record.isChapter = isChapter;
        record.isDialogue = segment.hasTag(u"DIALOGUE"_s);
        record.isQuote = segment.hasTag(u"QUOTE"_s);
        // Both spellings of the type are accepted.
        record.isParagraph = !isHeading && (type == u"paragraph"_s || type == u"pharagraph"_s);
        record.afterBreak = afterBreak;
        readable.append(record);
        afterBreak = false;
    }
    return readable;
}

// Tries the candidates from most to least certain: the position being spoken, the page on show,
// the segments on screen, an estimate from the scroll offset, the saved position, then 0.
// Positions outside the list are passed over at the steps that use inside().
int ReaderTtsController::resolveStartSegmentPosition() const
{
    const int count = int(m_deps.segments().size());
    const auto inside
        = [count](std::optional<int> position) { return position && *position >= 0 && *position < count; };
    const ReadingPlaceController &place = m_deps.place;
    const std::optional<int> saved = place.ttsSavedSegmentPosition();

    if (isActive() && inside(m_deps.lastSeen()))
        return *m_deps.lastSeen();

    const QList<QList<int>> &pages = place.bookPages();
    const int current = place.currentBookPage();
    if (place.isBookPageTurnMode() && current >= 0 && current < pages.size() && !pages[current].isEmpty()) {
        // The saved position wins only if it is on the page being shown; otherwise reading starts
        // at the top of that page.
        if (saved && pages[current].contains(*saved))
            return *saved;
        return pages[current].first();
    }

    const std::optional<ReaderScrollMetrics> metrics
        = place.scrollPort() ? place.scrollPort()->metrics() : std::nullopt;
    if (!place.isBookPageTurnMode() && metrics && count > 0) {
        // Without a view there are no boxes, so the choice falls through to the scroll offset.
        const QList<ReaderTtsView::SegmentBox> boxes
            = m_screen.view ? m_screen.view->laidOutSegments() : QList<ReaderTtsView::SegmentBox> {};
        double bandTop = kBandTopGap;
        double bandBottom = 0;
        if (m_screen.view) {
            const QMarginsF insets = m_screen.view->safeInsets();
            bandTop += insets.top();
            bandBottom = m_screen.view->screenHeight() - insets.bottom() - kBandBottomGap;
        }
        if (inside(saved)) {
            for (const ReaderTtsView::SegmentBox &box : boxes) {
                // Any overlap with the band between the insets and gaps is enough: the saved
                // segment may be partly cut off and still be resumed.
                if (box.position == *saved && box.bottom > bandTop && box.top < bandBottom)
                    return *saved;
            }
        }
        std::optional<ReaderTtsView::SegmentBox> topmost;
        for (const ReaderTtsView::SegmentBox &box : boxes) {
            // Segments that end above the band are out. Of the rest the one with the smallest top
            // wins, even if it began above the band.
            if (box.bottom > bandTop && (!topmost || box.top < topmost->top))
                topmost = box;
        }
        if (topmost && inside(topmost->position))
            return topmost->position;
        // Within 8 pixels of the top the book starts from its first segment, with no estimate
        // needed.
        if (metrics->pixels <= 8)
            return 0;
        const QList<Segment> &segments = m_deps.segments();
        for (int i = 0; i < count; ++i) {
            // The estimated offset of segment i + 1 serves as the end of segment i. With offsets
            // 0, 100 and 300 and the view at 250, i = 1 is the first whose end, 300, reaches it.
            if (place.estimateScrollOffsetForPosition(segments, i + 1) >= metrics->pixels)
                return i;
        }
        // The view is past every estimated end, so the last segment is taken, provided the
        // estimates gave a length at all.
        if (place.estimateScrollOffsetForPosition(segments, count) > 0)
            return count - 1;
    }

    if (inside(saved))
        return *saved;
    return 0;
}

// Stores the spoken position and schedules the view to follow it. The previous position is
// compared so that a change of state alone, such as a new speed, does not move the view again.
void ReaderTtsController::onReaderChanged(std::optional<int> previous)
{
    const ReaderReadAloud *readAloud = m_deps.readAloud();
    if (!readAloud || !m_deps.mounted())
        return;
    const ZelmoraTtsReaderState &state = readAloud->state();
    // A book read to its end clears the saved position, so the next start does not resume from it.
    if (state.phase == ZelmoraTtsPlaybackPhase::idle && state.completedNaturally) {
        GlobalErrorHandler::startGuarded(m_deps.place.persistTtsSegmentPosition(std::nullopt));
        return;
    }
    const std::optional<int> spoken = state.activeSegmentPosition;
    const bool active = state.isActive();
    // Written only when it differs from the saved one, since this runs on changes that leave the
    // position as it was.
    if (spoken && active && spoken != m_deps.place.ttsSavedSegmentPosition())
        GlobalErrorHandler::startGuarded(m_deps.place.persistTtsSegmentPosition(spoken));
    if (!spoken || spoken == previous || !active)
        return;
    const int position = *spoken;
    // After the next frame, so that the segment's new highlight is laid out first.
    m_followTimer = m_deps.clock.singleShot(std::chrono::milliseconds(0), [this, position] {
        // By now the reader may have closed, stopped or gone on to another segment; a late
        // callback must not pull the view back.
        if (!m_deps.mounted() || m_deps.lastSeen() != position || !isActive())
            return;
        followTtsSegment(position, true);
        GlobalErrorHandler::startGuarded(m_deps.place.saveReadingProgress(false));
    });
}

// In scroll mode the work goes to scrollToTtsSegment(). In page mode only a step to a neighbouring
// page is animated: from page 4, page 5 or 3 can turn, while page 7 is reached by a direct jump.
void ReaderTtsController::followTtsSegment(int position, bool animate)
{
    if (!m_deps.mounted() || position < 0 || position >= m_deps.segments().size())
        return;
    ReadingPlaceController &place = m_deps.place;
    if (!place.isBookPageTurnMode()) {
        scrollToTtsSegment(position);
        return;
    }
    const QList<QList<int>> &pages = place.bookPages();
    if (pages.isEmpty())
        return;
    const int current = place.currentBookPage();
    const int target
        = std::clamp(BookReadingPositionService::resolvePageIndex(current, pages, position), 0, int(pages.size()) - 1);
    // Several segments share a page, so most steps may need no turn at all.
    if (target == current)
        return;
    BookPageTurnController &turns = m_deps.turns;
    const bool free = turns.isAttached() && !turns.isTurning();
    if (animate && target == current + 1 && free && turns.canTurnNext()) {
        // If the turn does not start, the direct jump takes its place, so the spoken segment is
        // reached either way.
        if (!turns.nextPage())
            place.navigateToBookSegment(position);
        m_deps.changed();
        return;
    }
    // A refused backward turn makes the condition false and falls through to the direct jump
    // below.
    if (animate && target == current - 1 && free && turns.canTurnPrevious() && turns.previousPage()) {
        m_deps.changed();
        return;
    }
    place.navigateToBookSegment(position);
    m_deps.changed();
}

// Works in two stages: a segment the view can bring into sight is aligned at once; otherwise the
// list jumps to an estimated offset and the alignment is tried again after kAlignDelay.
void ReaderTtsController::scrollToTtsSegment(int position)
{
    ReadingPlaceController &place = m_deps.place;
    if (!m_deps.mounted() || place.isBookPageTurnMode() || !place.scrollPort() || !place.scrollPort()->metrics())
        return;
    if (m_screen.view
        && m_screen.view->ensureSegmentVisible(
            position, kAlignment, kScrollDuration, ReaderTtsView::Curve::EaseInOutCubic))
        return;
    place.scrollToSegmentPosition(m_deps.segments(), position);
    // Once the estimated jump has laid the segment out, it is aligned like one that was on screen.
    m_alignTimer = m_deps.clock.singleShot(kAlignDelay, [this, position] {
        if (!m_deps.mounted() || m_deps.place.isBookPageTurnMode() || m_deps.lastSeen() != position || !isActive())
            return;
        if (m_screen.view)
            m_screen.view->ensureSegmentVisible(
                position, kAlignment, kAlignDuration, ReaderTtsView::Curve::EaseOutCubic);
    });
}

// The engine is asked for only after ensureRuntime and the wait for the narration, because either
// may change what is there.
QCoro::Task<> ReaderTtsController::handlePlayerButtonTap()
{
    // The local copy outlives the controller; members may be touched after a wait only if it still
    // reads true.
    const std::shared_ptr<bool> alive = m_alive;
    if (m_screen.ensureRuntime)
        m_screen.ensureRuntime();
    if (m_deps.narrationPlaying() && m_deps.narration()) {
        // The recorded narration falls silent before the synthesised voice starts.
        QCoro::Task<> toggling = m_deps.narration()->togglePlayback();
        co_await std::move(toggling);
        if (!*alive)
            co_return;
    }
    ReaderReadAloud *readAloud = m_deps.readAloud();
    if (!readAloud)
        co_return;
    QCoro::Task<> starting = readAloud->startOrToggle(collectReadableSegments(), resolveStartSegmentPosition());
    co_await std::move(starting);
}

// Login and user status come first, each optional, and reading starts only if the reader is still
// there after each wait. It calls startReading rather than startOrToggle, so this path is not a
// toggle.
QCoro::Task<> ReaderTtsController::openLoginForTts()
{
    const std::shared_ptr<bool> alive = m_alive;
    if (m_screen.openLogin) {
        QCoro::Task<> login = m_screen.openLogin();
        co_await std::move(login);
        if (!*alive || !m_deps.mounted())
            co_return;
    }
    if (m_deps.loadUserStatus) {
        QCoro::Task<> loading = m_deps.loadUserStatus();
        co_await std::move(loading);
        if (!*alive || !m_deps.mounted())
            co_return;
    }
    ReaderReadAloud *readAloud = m_deps.readAloud();
    if (!readAloud)
        co_return;
    QCoro::Task<> starting = readAloud->startReading(collectReadableSegments(), resolveStartSegmentPosition());
    co_await std::move(starting);
}

QList<ZelmoraTtsBookSegment> ReaderTtsController::demoSegments()
{
    QList<ZelmoraTtsBookSegment> samples;
    const QStringList texts {ReaderTtsTexts::statement, ReaderTtsTexts::question, ReaderTtsTexts::exclamation};
    // Position and highlight index are both the sample's own number, 0 to 2; the other fields keep
    // their defaults.
    for (int i = 0; i < texts.size(); ++i)
        samples.append(ZelmoraTtsBookSegment {.position = i, .highlightIndex = i, .text = texts[i]});
    return samples;
}

QCoro::Task<> ReaderTtsController::listenToTtsPunctuation(QString voiceName)
{
    const std::shared_ptr<bool> alive = m_alive;
    if (ReaderReadAloud *book = m_deps.readAloud()) {
        // Two voices never sound at once.
        QCoro::Task<> stopping = book->stop();
        co_await std::move(stopping);
    }
    // Checked after the wait for the book's voice to stop, and before any member is used again.
    if (!*alive || !m_deps.mounted() || !m_screen.makeDemoReader || !m_screen.showDemoDialog)
        co_return;
    // Copied to a local so that the function stays alive while its dialog is open, even if the
    // controller goes. From the showing on, only locals are used.
    const std::function<QCoro::Task<>(ReaderReadAloud &)> showDialog = m_screen.showDemoDialog;
    std::unique_ptr<ReaderReadAloud> demo = m_screen.makeDemoReader(voiceName, kDemoPause);
    if (!demo)
        co_return;
    std::exception_ptr failure;
    try {
        QCoro::Task<> showing = showDialog(*demo);
        co_await std::move(showing);
    } catch (const std::exception &) {
        // C++ does not allow co_await inside a catch block, so the exception is kept, the demo is
        // stopped and disposed, and the exception is then thrown on to the caller.
        failure = std::current_exception();
    }
    // The demonstration's engine lives only while its dialog is open.
    QCoro::Task<> stopping = demo->stop();
    co_await std::move(stopping);
    demo->dispose();
    if (failure)
        std::rethrow_exception(failure);
}

// Limits each coordinate on its own: (1.2, -0.1) becomes (1.0, 0.0).
QPointF ReaderTtsController::clampedToUnit(QPointF position)
{
    return {std::clamp(position.x(), 0.0, 1.0), std::clamp(position.y(), 0.0, 1.0)};
}

QCoro::Task<> ReaderTtsController::saveOrbPosition(QPointF position)
{
    const QPointF clamped = clampedToUnit(position);
    // The place controller gets the position before the store does, so the screen need not wait
    // for the write.
    m_deps.place.setTtsOrbPosition(clamped);
    if (m_deps.mounted())
        m_deps.changed();
    QCoro::Task<> storing = storePoint(kOrbX, kOrbY, clamped);
    co_await std::move(storing);
}

// Same order as for the orb: memory, screen, then store. The position is stored even when the
// screen is no longer mounted.
QCoro::Task<> ReaderTtsController::saveDockPosition(QPointF position)
{
    const QPointF clamped = clampedToUnit(position);
    m_deps.place.setTtsDockPosition(clamped);
    if (m_deps.mounted())
        m_deps.changed();
    QCoro::Task<> storing = storePoint(kDockX, kDockY, clamped);
    co_await std::move(storing);
}

// The keys and the point are held by value across the waits. A failure is logged and goes no
// further, and if x throws, y is not written.
QCoro::Task<> ReaderTtsController::storePoint(QString xKey, QString yKey, QPointF position)
{
    PrefsStore prefs(m_deps.store);
    try {
        QCoro::Task<bool> x = prefs.setDouble(xKey, position.x());
        co_await std::move(x);
        QCoro::Task<bool> y = prefs.setDouble(yKey, position.y());
        co_await std::move(y);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Reader: the read-aloud place was not stored:" << error.what();
    }
}

QCoro::Task<> ReaderTtsController::skipNext()
{
    if (ReaderReadAloud *readAloud = m_deps.readAloud()) {
        QCoro::Task<> task = readAloud->skipNext();
        co_await std::move(task);
    }
}

QCoro::Task<> ReaderTtsController::skipPrevious()
{
    if (ReaderReadAloud *readAloud = m_deps.readAloud()) {
        QCoro::Task<> task = readAloud->skipPrevious();
        co_await std::move(task);
    }
}

QCoro::Task<> ReaderTtsController::togglePlayPause()
{
    ReaderReadAloud *readAloud = m_deps.readAloud();
    if (!readAloud)
        co_return;
    // Only the playing phase pauses; every other phase is passed to resume().
    QCoro::Task<> task
        = readAloud->state().phase == ZelmoraTtsPlaybackPhase::playing ? readAloud->pause() : readAloud->resume();
    co_await std::move(task);
}

QCoro::Task<> ReaderTtsController::stop()
{
    if (ReaderReadAloud *readAloud = m_deps.readAloud()) {
        QCoro::Task<> task = readAloud->stop();
        co_await std::move(task);
    }
}

QCoro::Task<> ReaderTtsController::cycleSpeed()
{
    if (ReaderReadAloud *readAloud = m_deps.readAloud()) {
        // The next speed is derived from the engine's current one, so no separate copy is kept
        // here.
        QCoro::Task<> task = readAloud->setSpeed(ReaderTtsDockModel::nextSpeed(readAloud->state().speed));
        co_await std::move(task);
    }
}

QCoro::Task<> ReaderTtsController::selectVoice(int index)
{
    if (ReaderReadAloud *readAloud = m_deps.readAloud()) {
        QCoro::Task<> task = readAloud->setVoiceIndex(index);
        co_await std::move(task);
    }
}

// Gives a position that is valid as an index into the current segments, or none when reading is
// not active.
std::optional<int> ReaderTtsController::activeSpokenPosition() const
{
    const std::optional<int> spoken = m_deps.lastSeen();
    if (!isActive() || !spoken || *spoken < 0 || *spoken >= m_deps.segments().size())
        return std::nullopt;
    return spoken;
}

// Moves without animation. False tells the caller that nothing was followed: no active reading, no
// spoken position or no pages yet.
bool ReaderTtsController::followSpokenPageAfterSwitch()
{
    const std::optional<int> spoken = m_deps.lastSeen();
    if (!m_deps.mounted() || !isActive() || !spoken || m_deps.place.bookPages().isEmpty())
        return false;
    followTtsSegment(*spoken, false);
    return true;
}

// Waits frame by frame until the scroll view has metrics. Tracking stays off through the retries
// and comes back on at each end of the wait, also when the tries run out; retries = 2 allows 3
// frames.
void ReaderTtsController::syncScrollToSpokenSegmentAfterSwitch(int position, int retries)
{
    m_deps.place.setSuppressScrollTracking(true);
    m_syncTimer = m_deps.clock.singleShot(kFrame, [this, position, retries] {
        ReadingPlaceController &place = m_deps.place;
        if (!m_deps.mounted() || place.isBookPageTurnMode()) {
            place.setSuppressScrollTracking(false);
            return;
        }
        if (place.scrollPort() && place.scrollPort()->metrics()) {
            // Tracking is on again before the scroll to the segment begins.
            place.setSuppressScrollTracking(false);
            scrollToTtsSegment(position);
            return;
        }
        if (retries < 1)
            place.setSuppressScrollTracking(false);
        else
            syncScrollToSpokenSegmentAfterSwitch(position, retries - 1);
    });
}

void ReaderTtsController::cancelPendingFollow()
{
    m_followTimer.cancel();
    m_alignTimer.cancel();
    // Only the sync timer holds scroll tracking off. Cancelling it means its callback will not
    // turn tracking on, so that is done here; when it is idle the setting is left alone.
    if (m_syncTimer.isActive()) {
        m_syncTimer.cancel();
        m_deps.place.setSuppressScrollTracking(false);
    }
}
