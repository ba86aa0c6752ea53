/*
 * Turns drags, taps, controller calls and accessibility actions into page changes, with a curl in
 * between. Input and animation share two fields, m_dragOffset and m_curlY: a drag writes them
 * directly, animateTo makes tweens from them, and each clock frame writes them back until
 * handleAnimCompleted moves the index. curl() derives the drawn sheet from the same fields. Page
 * pictures are captured when a turn begins and dropped when it ends. With reduced motion, or when
 * an automatic turn has no picture of its turning sheet, the index changes at once. An index
 * handed in mid-turn waits in m_pendingIndex and replaces the turn's own result.
 */
#include "app/controllers/reader/page_turn_engine.h"

#include "app/controllers/reader/book_page_turn_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/page_turn_sound_service.h"
#include "app/utils/async/clock.h"

#include <QEasingCurve>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A committing turn lands softly; a settle back uses the standard ease-out cubic.
double easeTurn(double t, bool committing)
{
    // Both curves are built on first use and shared by all engines.
    static const QEasingCurve commit = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.16, 0.72), QPointF(0.22, 1.0), QPointF(1, 1));
        return curve;
    }();
    static const QEasingCurve settle = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
        return curve;
    }();
    // The ends are returned exactly, not read from the spline, so the first tick shows the begin
    // values and the last one the targets.
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return (committing ? commit : settle).valueForProgress(t);
}

// Zero gives 0, not a side, so a grab at exact mid-height gets no tilt.
double signOf(double value)
{
    return value > 0 ? 1.0 : (value < 0 ? -1.0 : 0.0);
}

} // namespace

// With an arc, end is not read: the begin value fades out while the sine rises and falls, so the
// result comes back to about 0 at t = 1. For begin 10 and arcPeak 40, t = 0.5 gives 5 + 40 = 45.
double PageTurnEngine::Tween::at(double t) const
{
    if (arcPeak)
        return begin * (1 - t) + *arcPeak * std::sin(std::numbers::pi * t);
    return begin + (end - begin) * t;
}

PageTurnEngine::PageTurnEngine(Clock &clock, AudioPlayerFactory playerFactory, Inputs inputs, Hooks hooks)
    : m_clock(clock)
    , m_inputs(inputs)
    , m_hooks(std::move(hooks))
    , m_sound(std::make_unique<PageTurnSoundService>(std::move(playerFactory)))
{
    // The index must be in range before the controller is attached, as the controller may read it
    // from then on.
    m_currentIndex = clampIndex(m_inputs.initialIndex);
    if (m_inputs.controller)
        m_inputs.controller->attach(this);
    prepareTurnSound();
}

PageTurnEngine::~PageTurnEngine()
{
    // The controller holds a plain pointer to this engine, so it is detached before anything is
    // torn down.
    if (m_inputs.controller)
        m_inputs.controller->detach(this);
    stopAnimation();
    disposeImages();
    GlobalErrorHandler::startGuarded(m_sound->dispose());
}

// A book without pages gives index 0, so m_currentIndex is never negative.
int PageTurnEngine::clampIndex(int index) const
{
    return std::clamp(index, 0, std::max(m_inputs.pageCount - 1, 0));
}

// The lift stays within 55 % of the height either way: ±440 for a view 800 high, and 0 before the
// first layout.
double PageTurnEngine::clampLift(double lift) const
{
    const double limit = 0.55 * m_viewSize.height();
    return std::clamp(lift, -limit, limit);
}

void PageTurnEngine::notify()
{
    if (m_hooks.changed)
        m_hooks.changed();
}

// --- inputs and layout ---

void PageTurnEngine::setPixelRatio(double devicePixelRatio)
{
    // The ratio is held between 1 and 2, which bounds the size of the captures. Differences up to
    // 0.01 do not end a running turn.
    const double ratio = std::clamp(devicePixelRatio, 1.0, 2.0);
    if (isBusyTurning() && std::abs(ratio - m_pixelRatio) > 0.01)
        cancelTurnWithoutRebuild();
    m_pixelRatio = ratio;
}

void PageTurnEngine::setReduceMotion(bool reduce)
{
    m_reduceMotion = reduce;
}

void PageTurnEngine::setViewSize(QSizeF size)
{
    // The first real size only replaces the empty one, and shifts of up to half a pixel are
    // tolerated. Only a larger change makes the captures and the offsets, which are in pixels,
    // unfit.
    const bool known = m_viewSize.width() > 0 && m_viewSize.height() > 0;
    const bool moved
        = std::abs(size.width() - m_viewSize.width()) > 0.5 || std::abs(size.height() - m_viewSize.height()) > 0.5;
    if (known && moved && isBusyTurning())
        cancelTurnWithoutRebuild();
    m_viewSize = size;
}

void PageTurnEngine::updateInputs(Inputs inputs)
{
    // The old inputs are kept for the comparisons below, while all calls from here on already see
    // the new ones, such as the page count that clampIndex uses.
    const Inputs old = std::exchange(m_inputs, inputs);
    if (old.controller != m_inputs.controller) {
        if (old.controller)
            old.controller->detach(this);
        if (m_inputs.controller)
            m_inputs.controller->attach(this);
    }
    if (m_inputs.soundOn)
        prepareTurnSound();
    else
        GlobalErrorHandler::startGuarded(m_sound->stop());

    // A new direction flips the sign of a forward offset and a new page count moves the ends, so a
    // running turn cannot go on under either.
    const bool structural = old.rightToLeft != m_inputs.rightToLeft || old.pageCount != m_inputs.pageCount;
    const bool colours = old.paper != m_inputs.paper || old.shadow != m_inputs.shadow;
    if ((structural || colours) && isBusyTurning())
        cancelTurnWithoutRebuild();
    else if (colours)
        disposeImages(); // captured on the old paper
    if (old.pageCount != m_inputs.pageCount)
        m_currentIndex = clampIndex(m_currentIndex);
    // The new value is compared with the previous initialIndex, not with the current page. If 3
    // was handed in and the reader has turned to 4, handing in 3 again leaves page 4 in place.
    if (old.initialIndex != m_inputs.initialIndex) {
        const int index = clampIndex(m_inputs.initialIndex);
        if (isBusyTurning()) {
            m_pendingIndex = index; // applied when the turn ends, unreported
        } else {
            if (index != m_currentIndex) {
                m_currentIndex = index;
                m_dragOffset = 0;
                m_curlY = 0;
            }
            // The index just applied is the newest, so an older waiting one must not override it
            // later.
            m_pendingIndex.reset();
        }
    }
    notify();
}

// --- images ---

QImage PageTurnEngine::capture(PageSlot slot, double pixelRatio) const
{
    if (!m_hooks.capture)
        return {};
    try {
        return m_hooks.capture(slot, pixelRatio);
    } catch (...) {
        return {}; // a page that cannot be captured turns without a curl
    }
}

void PageTurnEngine::disposeImages()
{
    m_currentImage = QImage();
    m_prevImage = QImage();
    m_nextImage = QImage();
}

// The sheet that moves: the current page when going forward, the previous page coming back when
// going backward. The shared null image lets callers test isNull() without a special case for
// None.
const QImage &PageTurnEngine::frontImage(TurnDir dir) const
{
    static const QImage none;
    if (dir == TurnDir::Next)
        return m_currentImage;
    if (dir == TurnDir::Prev)
        return m_prevImage;
    return none;
}

// Left to right, an offset of −50 times nextSign() of −1 is 50, so the turn is Next. A zero
// offset, or a pull past either end of the book, gives None.
TurnDir PageTurnEngine::directionForOffset(double offset) const
{
    const double product = offset * nextSign();
    if (product > 0 && canNext())
        return TurnDir::Next;
    if (product < 0 && m_currentIndex >= 1)
        return TurnDir::Prev;
    return TurnDir::None;
}

// --- turns ---

bool PageTurnEngine::turnByController(TurnWay way)
{
    if (isBusyTurning())
        return false;
    // A controller turn acts as if the sheet were held low, at 78 % of the height, which gives it
    // a slight arc and tilt.
    m_grabY = 0.78 * m_viewSize.height();
    m_curlY = 0;
    return startAutomaticTurn(way == TurnWay::Forward);
}

bool PageTurnEngine::increase()
{
    if (!canNext())
        return false;
    // Mid-height makes the distance from the centre zero in startAutomaticTurn, so the sheet moves
    // without lift or arc.
    m_grabY = m_viewSize.height() / 2;
    return startAutomaticTurn(true);
}

bool PageTurnEngine::decrease()
{
    if (!canPrev())
        return false;
    m_grabY = m_viewSize.height() / 2;
    return startAutomaticTurn(false);
}

bool PageTurnEngine::startAutomaticTurn(bool forward)
{
    const double width = m_viewSize.width();
    const double height = m_viewSize.height();
    if (width <= 0 || isBusyTurning() || (forward && !canNext()) || (!forward && !canPrev()))
        return false;
    const int delta = forward ? 1 : -1;
    if (m_reduceMotion) {
        changePageImmediately(delta);
        return true;
    }
    // The moving sheet is captured at the full ratio. The other page uses ghostPixelRatio(), at
    // most 1.25, as it only serves as the back or the page beneath.
    disposeImages();
    if (forward) {
        m_currentImage = capture(PageSlot::Current, m_pixelRatio);
        m_nextImage = capture(PageSlot::Next, ghostPixelRatio());
    } else {
        m_prevImage = capture(PageSlot::Previous, m_pixelRatio);
        m_currentImage = capture(PageSlot::Current, ghostPixelRatio());
    }
    // Only the moving sheet is essential. Without the other picture the turn still runs.
    if ((forward ? m_currentImage : m_prevImage).isNull()) {
        changePageImmediately(delta);
        return true;
    }
    // The grab height as a signed share from the centre, −0.5 at the top to 0.5 at the bottom.
    // Held at 78 % of a height of 1000, c is 0.28: a forward turn starts with a lift of −28 and an
    // arc of −67.2.
    const double c = height > 0 ? std::clamp(m_grabY / height, 0.0, 1.0) - 0.5 : 0.0;
    const double side = forward ? -1.0 : 1.0;
    const double arcPeak = std::abs(c) > 0.02 ? side * c * height * 0.24 : 0.0;
    const double s = forward ? nextSign() : -nextSign();
    m_turnDir = forward ? TurnDir::Next : TurnDir::Prev;
    m_isTurning = true;
    m_curlY = side * c * height * 0.1;
    // A tiny offset of the right sign, because the first tick derives the direction from it. At
    // exactly 0 the direction would be None and no curl would show on that frame.
    m_dragOffset = s * 0.001;
    notify();
    // A full turn runs over two page widths, since curl() divides the distance by one width and
    // ends at 2.
    animateTo(s * 2 * width, arcPeak, !forward, forward, 0);
    return true;
}

void PageTurnEngine::animateTo(
    double target, double arcPeakY, bool commitBackward, bool commitForward, double releaseVelocity)
{
    m_commitForward = commitForward;
    m_commitBackward = commitBackward;
    const bool committing = commitForward || commitBackward;
    // The sound starts with the movement, not when the page lands. A settle back is silent.
    if (committing)
        playTurnSound();
    // At width 400 a full turn covers 800 at 1520 per second, 526 ms, cut to 520. A release at
    // 3000 makes it 267 ms. A settle from 100 away would take 52 ms and is raised to 130.
    const double distance = std::abs(target - m_dragOffset);
    // The faster of the release and the turn's own pace: a quick flick finishes sooner, a slow one never drags.
    const double speed = std::max(std::abs(releaseVelocity), m_viewSize.width() * (committing ? 3.8 : 4.8));
    double durationMs = speed > 0 ? distance / speed * 1000 : kIdleDurationMs;
    durationMs = committing ? std::clamp(durationMs, 210.0, 520.0) : std::clamp(durationMs, 130.0, 310.0);
    m_animDurationMs = static_cast<int>(std::lround(durationMs));
    m_animCommitCurve = committing;
    // Both tweens begin at the present values, so a released drag goes on without a jump. The lift
    // ends at 0 with or without an arc.
    m_offsetAnim = Tween {m_dragOffset, target, std::nullopt};
    m_liftAnim = Tween {m_curlY, 0, std::abs(arcPeakY) > 0.01 ? std::optional<double>(arcPeakY) : std::nullopt};
    stopAnimation();
    startAnimation();
}

void PageTurnEngine::startAnimation()
{
    // Set before the first tick, so that isBusyTurning() is already true when the changed hook
    // runs.
    m_animRunning = true;
    m_animStartMicros = m_clock.steadyMicros();
    handleAnimTick(0);
    scheduleFrame();
}

// Leaves the tweens, the commit flags and the offset alone. Callers that end a turn clear them
// with clearTurnFields().
void PageTurnEngine::stopAnimation()
{
    m_animRunning = false;
    m_frameTimer.cancel();
}

void PageTurnEngine::scheduleFrame()
{
    // Frames every 16 ms, the last one exactly at the end, so a turn lasts its duration to the millisecond.
    const qint64 elapsedMs = (m_clock.steadyMicros() - m_animStartMicros) / 1000;
    // At 208 of 210 ms the next frame comes after 2 ms, not 16. The floor of 1 ms keeps the delay
    // positive when a frame is late.
    const qint64 left = std::max<qint64>(m_animDurationMs - elapsedMs, 1);
    m_frameTimer
        = m_clock.singleShot(std::chrono::milliseconds(std::min<qint64>(kFrame.count(), left)), [this] { frame(); });
}

void PageTurnEngine::frame()
{
    if (!m_animRunning)
        return;
    const double elapsedMs = static_cast<double>(m_clock.steadyMicros() - m_animStartMicros) / 1000.0;
    // Progress comes from the clock, not from a count of frames, so a late frame skips ahead and
    // does not prolong the turn.
    const double t = m_animDurationMs > 0 ? std::min(elapsedMs / m_animDurationMs, 1.0) : 1.0;
    handleAnimTick(easeTurn(t, m_animCommitCurve));
    if (t < 1) {
        scheduleFrame();
        return;
    }
    // Cleared before completion, so that the pageChanged hook finds the engine idle and may start
    // another turn.
    m_animRunning = false;
    handleAnimCompleted();
}

void PageTurnEngine::handleAnimTick(double value)
{
    if (!m_offsetAnim || !m_liftAnim)
        return;
    m_dragOffset = m_offsetAnim->at(value);
    m_curlY = m_liftAnim->at(value);
    // Direction and visibility are worked out anew from the offset on each tick. A settle that
    // reaches 0 thus drops the curl by itself.
    m_turnDir = directionForOffset(m_dragOffset);
    m_isTurning = m_turnDir != TurnDir::None && !frontImage(m_turnDir).isNull() && m_dragOffset != 0;
    notify();
}

void PageTurnEngine::handleAnimCompleted()
{
    const std::optional<int> pending = std::exchange(m_pendingIndex, std::nullopt);
    bool pageChanged = false;
    if (pending) {
        // The waiting index beats the turn's own step and is not reported: a forward turn from 5
        // with 12 waiting ends on 12. It was clamped when stored, and a new page count ends the
        // turn before reaching here.
        m_currentIndex = *pending;
    } else if (m_commitForward && canNext()) {
        ++m_currentIndex;
        pageChanged = true;
    } else if (m_commitBackward && m_currentIndex > 0) {
        --m_currentIndex;
        pageChanged = true;
    }
    // The turn state goes before the repaint, so the view draws the new page at rest. The report
    // comes last, when the engine is consistent again.
    clearTurnFields();
    disposeImages();
    notify();
    if (pageChanged && m_hooks.pageChanged)
        m_hooks.pageChanged(m_currentIndex);
}

void PageTurnEngine::clearTurnFields()
{
    m_dragOffset = 0;
    m_curlY = 0;
    m_isDragging = false;
    m_isTurning = false;
    m_turnDir = TurnDir::None;
    m_commitForward = false;
    m_commitBackward = false;
    m_offsetAnim.reset();
    m_liftAnim.reset();
}

void PageTurnEngine::changePageImmediately(int delta)
{
    const std::optional<int> pending = std::exchange(m_pendingIndex, std::nullopt);
    // A waiting index replaces the step. When the target is the current page, as with a step past
    // an end, the turn is only reset, without sound or report.
    const int target = clampIndex(pending ? *pending : m_currentIndex + delta);
    if (target == m_currentIndex) {
        resetTurn();
        return;
    }
    stopAnimation();
    m_currentIndex = target;
    clearTurnFields();
    disposeImages();
    notify();
    if (pending)
        return;
    playTurnSound();
    if (m_hooks.pageChanged)
        m_hooks.pageChanged(m_currentIndex);
}

void PageTurnEngine::applyPendingIndex()
{
    // Clamped again, as updateInputs may have changed the page count since the index was stored.
    if (const std::optional<int> pending = std::exchange(m_pendingIndex, std::nullopt))
        m_currentIndex = clampIndex(*pending);
}

void PageTurnEngine::resetTurn()
{
    stopAnimation();
    applyPendingIndex();
    clearTurnFields();
    disposeImages();
    notify();
}

// Like resetTurn but without calling the changed hook. updateInputs calls it once itself after all
// its changes.
void PageTurnEngine::cancelTurnWithoutRebuild()
{
    // Stopping never reports completion, so an interrupted turn never commits.
    stopAnimation();
    applyPendingIndex();
    clearTurnFields();
    disposeImages();
}

// --- gestures ---

void PageTurnEngine::pointerDown(int pointer, double y)
{
    // The first finger down is followed until it lifts. Other fingers cannot move the lift.
    if (m_trackedPointer)
        return;
    m_trackedPointer = pointer;
    m_pointerDownY = y;
    m_pointerY = y;
}

void PageTurnEngine::pointerMove(int pointer, double y)
{
    if (m_trackedPointer == pointer)
        m_pointerY = y;
}

void PageTurnEngine::pointerFinished(int pointer)
{
    if (m_trackedPointer == pointer)
        m_trackedPointer.reset();
}

void PageTurnEngine::dragStart()
{
    if (m_animRunning || (!canNext() && !canPrev()))
        return;
    stopAnimation();
    m_isDragging = true;
    // The grab is where the finger went down, not where the drag was recognised, so the lift
    // already includes the movement made in between.
    m_grabY = std::clamp(m_pointerDownY, 0.0, std::max(m_viewSize.height(), 0.0));
    m_curlY = clampLift(m_pointerY - m_grabY);
    m_commitForward = false;
    m_commitBackward = false;
    disposeImages();
    if (!m_reduceMotion) {
        // The drag may still go either way, so both neighbours are captured. The current and
        // previous pages can each be the moving sheet and get the full ratio; the next page is
        // only ever a back.
        m_currentImage = capture(PageSlot::Current, m_pixelRatio);
        if (m_currentIndex > 0)
            m_prevImage = capture(PageSlot::Previous, m_pixelRatio);
        if (canNext())
            m_nextImage = capture(PageSlot::Next, ghostPixelRatio());
    }
    notify();
}

void PageTurnEngine::dragUpdate(double deltaX)
{
    if (!m_isDragging)
        return;
    const double width = m_viewSize.width();
    m_dragOffset += deltaX;
    m_curlY = clampLift(m_pointerY - m_grabY);
    // Past either end the page resists: the whole offset shrinks on every update, so it stays near zero.
    if (!canNext() && m_dragOffset * nextSign() > 0)
        m_dragOffset *= 0.25;
    if (m_currentIndex < 1 && m_dragOffset * nextSign() < 0)
        m_dragOffset *= 0.25;
    if (width > 0)
        m_dragOffset = std::clamp(m_dragOffset, -1.35 * width, 1.35 * width);
    m_turnDir = directionForOffset(m_dragOffset);
    m_isTurning = !m_reduceMotion && m_turnDir != TurnDir::None && !frontImage(m_turnDir).isNull() && m_dragOffset != 0;
    notify();
}

// The first 16 % of the width follows the finger one to one, then the excess is stretched. At
// width 1000 a drag of 300 shows as 358.8 forward and 378.4 backward. Both parts meet at 16 %, so
// nothing jumps there.
double PageTurnEngine::visualDragDistance(bool forward, double distance) const
{
    const double width = m_viewSize.width();
    if (width <= 0)
        return distance;
    double t = std::clamp(distance / width, 0.0, 2.0);
    if (t > 0.16)
        t = (t - 0.16) * (forward ? 1.42 : 1.56) + 0.16;
    return std::clamp(t, 0.0, 1.92) * width;
}

double PageTurnEngine::cornerGrabBiasY(bool forward) const
{
    const double height = m_viewSize.height();
    if (height <= 0)
        return 0;
    // Grabs between 34 % and 66 % of the height give no tilt; beyond that it grows to its full
    // size at the edge. At height 1000 a grab at 900 has c = 0.4 and e = 0.71, a bias of about −99
    // forward.
    const double c = std::clamp(m_grabY / height, 0.0, 1.0) - 0.5;
    const double e = std::clamp((std::abs(c) - 0.16) / 0.34, 0.0, 1.0);
    return (forward ? -1.0 : 1.0) * signOf(c) * e * height * 0.14;
}

void PageTurnEngine::syncVisualDragStateBeforeSettle()
{
    if (m_viewSize.width() <= 0 || m_turnDir == TurnDir::None)
        return;
    // The animation starts from exactly what was on screen: the curl ran ahead of the finger and leaned to the grab.
    const bool forward = m_turnDir == TurnDir::Next;
    // Once m_isDragging is off, curl() takes the offset as shown, so the stretch is written into
    // it here. This must happen just once per release, or the offset would be stretched twice.
    m_dragOffset = signOf(m_dragOffset) * visualDragDistance(forward, std::abs(m_dragOffset));
    const double bias = cornerGrabBiasY(forward);
    // curl() negates the lift for a forward turn, so the bias is subtracted here to come out added
    // there.
    m_curlY = clampLift(forward ? m_curlY - bias : m_curlY + bias);
}

void PageTurnEngine::dragEnd(double velocityX)
{
    if (!m_isDragging)
        return;
    m_isDragging = false;
    const double width = m_viewSize.width();
    const double a = nextSign();
    const double b = m_dragOffset;
    // The finger's own distance counts, not the stretched one. At width 1000, left to right, a
    // slow release at −310 turns the page and one at −250 settles back.
    bool forward = b * a > 0 && std::abs(b) > 0.3 * width;
    bool backward = b * a < 0 && std::abs(b) > 0.3 * width;
    // A fling decides by its direction alone, whatever the distance.
    const bool fast = std::abs(velocityX) > 480;
    if (!canNext())
        forward = false;
    else if (fast)
        forward = velocityX * a > 480;
    if (m_currentIndex < 1)
        backward = false;
    else if (fast)
        backward = velocityX * a < -480;
    if (m_reduceMotion) {
        if (forward)
            changePageImmediately(1);
        else if (backward)
            changePageImmediately(-1);
        else
            resetTurn();
        return;
    }
    // Comes after the decision, which needs the raw offset, and before animateTo, which takes its
    // begin values from the fields.
    syncVisualDragStateBeforeSettle();
    if (forward)
        animateTo(a * 2 * width, 0, false, true, velocityX);
    else if (backward)
        animateTo(-a * 2 * width, 0, true, false, velocityX);
    else
        animateTo(0, 0, false, false, velocityX);
}

void PageTurnEngine::dragCancel()
{
    if (!m_isDragging)
        return;
    m_isDragging = false;
    // With no curl on screen there is nothing to animate back.
    if (m_reduceMotion || !m_isTurning) {
        resetTurn();
        return;
    }
    syncVisualDragStateBeforeSettle();
    animateTo(0, 0, false, false, 0);
}

void PageTurnEngine::tapUp(QPointF position)
{
    const double width = m_viewSize.width();
    if (width <= 0 || m_animRunning)
        return;
    m_grabY = std::clamp(position.y(), 0.0, std::max(m_viewSize.height(), 0.0));
    m_curlY = 0;
    // Each side zone is 28 % of the width and the middle 44 % is content. Right to left the two
    // sides swap roles.
    const bool left = position.x() < 0.28 * width;
    const bool right = position.x() > 0.72 * width;
    const bool backZone = m_inputs.rightToLeft ? right : left;
    const bool forwardZone = m_inputs.rightToLeft ? left : right;
    if (backZone && m_currentIndex > 0)
        startAutomaticTurn(false);
    else if (forwardZone && canNext())
        startAutomaticTurn(true);
    else if (!left && !right && m_hooks.contentTap)
        m_hooks.contentTap(); // a side tap at the book's first or last page does nothing
}

// --- what the view draws ---

std::optional<PageTurnEngine::Curl> PageTurnEngine::curl() const
{
    const double width = m_viewSize.width();
    const double height = m_viewSize.height();
    if (!m_isTurning || m_turnDir == TurnDir::None)
        return std::nullopt;
    const bool forward = m_turnDir == TurnDir::Next;
    Curl curl;
    curl.front = forward ? m_currentImage : m_prevImage;
    curl.back = forward ? m_nextImage : m_currentImage;
    if (curl.front.isNull() || width <= 0 || height <= 0)
        return std::nullopt;
    // Going forward the next page is uncovered. Going backward the current page stays beneath
    // while the previous one comes down over it.
    const int under = forward ? m_currentIndex + 1 : m_currentIndex;
    if (under >= 0 && under < m_inputs.pageCount)
        curl.underIndex = under;
    // While dragging the curl runs ahead of the finger; an animation already drives the shown value.
    const double distance = m_isDragging ? visualDragDistance(forward, std::abs(m_dragOffset)) : std::abs(m_dragOffset);
    // The floor keeps a short drag from tilting wildly. At width 1000, lift 100 and distance 5,
    // the raw angle is 0.51 instead of 1.52.
    const double d = std::max(distance, 0.18 * width);
    const double bias = m_isDragging ? cornerGrabBiasY(forward) : 0.0;
    const double y = (forward ? -m_curlY : m_curlY) + bias;
    const double g = std::clamp(distance / (2 * width), 0.0, 1.0);
    // The tilt fades as the turn proceeds: factor 1 at the start, 0.84 halfway and 0.35 at the
    // end.
    const double damping = std::clamp(1 - 0.65 * g * g, 0.0, 1.0);
    curl.angle = std::clamp(std::atan2(y, d) * 0.52 * damping, -0.34, 0.34);
    // The distance along the tilted direction over the page's extent in that direction. Without
    // tilt this is distance / width, so 500 of 1000 gives 0.5.
    const double t = std::clamp((distance * std::cos(curl.angle) + y * std::sin(curl.angle))
            / (width * std::cos(curl.angle) + height * std::abs(std::sin(curl.angle))),
        0.0, 2.0);
    // A backward turn is a forward one played in reverse: it starts near 2, fully turned, and ends
    // at 0, flat.
    curl.progress = forward ? t : 2 - t;
    return curl;
}

QString PageTurnEngine::accessibleValue() const
{
    return QString::number(m_currentIndex + 1) + QStringLiteral(" / ") + QString::number(m_inputs.pageCount);
}

std::optional<QString> PageTurnEngine::increasedValue() const
{
    if (!canNext())
        return std::nullopt;
    // The index counts from 0, so the next page's number is index + 2 and the previous page's
    // number is the index itself. Index 4 of 10 reads 5 / 10, with 6 / 10 and 4 / 10 as
    // neighbours.
    return QString::number(m_currentIndex + 2) + QStringLiteral(" / ") + QString::number(m_inputs.pageCount);
}

std::optional<QString> PageTurnEngine::decreasedValue() const
{
    if (m_currentIndex < 1)
        return std::nullopt;
    return QString::number(m_currentIndex) + QStringLiteral(" / ") + QString::number(m_inputs.pageCount);
}

// --- sound ---

void PageTurnEngine::playTurnSound()
{
    if (!m_inputs.soundOn)
        return;
    // No haptic engine on the Linux desktop: the light tick before the sound has nothing to drive.
    GlobalErrorHandler::startGuarded(m_sound->play());
}

void PageTurnEngine::prepareTurnSound()
{
    // A book of fewer than two pages cannot turn, so no sound is made ready for it.
    if (m_inputs.soundOn && m_inputs.pageCount >= 2)
        GlobalErrorHandler::startGuarded(m_sound->prepare());
}
