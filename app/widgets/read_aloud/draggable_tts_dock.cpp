/*
 * Lays out a child widget inside a floating frame that the mouse can drag about an area. At rest
 * the place is a normalized position, which relayout() turns into pixels within the current drag
 * bounds, so the dock follows changes of the area, the padding and the width. A drag puts a pixel
 * position in its stead until the release, which reports the new normalized position to the
 * callback. The child's size is measured a turn after each layout and fed back into the bounds.
 */
#include "app/widgets/read_aloud/draggable_tts_dock.h"

#include "app/platform/desktop/haptic_feedback.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/theme/app_colors.h"
#include "app/theme/discovery_colors.h"
#include "app/utils/async/clock.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/kit_painting.h"
#include "app/widgets/read_aloud/tts_floating_geometry.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kDockFrame {16};
constexpr double kDockRadius = 24;

} // namespace

DraggableTtsDock::DraggableTtsDock(QWidget *child, Clock &clock, HapticFeedback &haptics, QWidget *area)
    : QWidget(area)
    , m_child(child)
    , m_clock(clock)
    , m_haptics(haptics)
    , m_drag(QApplication::startDragDistance())
{
    setObjectName(u"word_viewer_draggable_tts_dock"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    if (m_child != nullptr)
        m_child->setParent(this);
    // The area's resizes are heard through this filter, since they decide both the dock's width
    // and its bounds.
    if (area != nullptr)
        area->installEventFilter(this);
    relayout();
}

DraggableTtsDock::~DraggableTtsDock() = default;

// During a drag the pixel position wins, so a position set then shows only after the release.
void DraggableTtsDock::setNormalizedPosition(QPointF position)
{
    m_normalized = position;
    relayout();
}

void DraggableTtsDock::setOnPositionChanged(std::function<void(QPointF)> onPositionChanged)
{
    m_onPositionChanged = std::move(onPositionChanged);
}

void DraggableTtsDock::setSafePadding(QMarginsF padding)
{
    m_safePadding = padding;
    relayout();
}

void DraggableTtsDock::setMaxWidth(double maxWidth)
{
    m_maxWidth = maxWidth;
    relayout();
}

void DraggableTtsDock::setBottomReserve(double reserve)
{
    m_bottomReserve = reserve;
    relayout();
}

double DraggableTtsDock::dockWidth() const
{
    const QWidget *area = parentWidget();
    return TtsFloatingGeometry::dockWidth(area != nullptr ? area->width() : 0, m_safePadding, m_maxWidth);
}

// The height comes from the last measurement and not from the child as it is now, so the bounds
// can lag one turn behind a new size.
QRectF DraggableTtsDock::dragBounds() const
{
    const QWidget *area = parentWidget();
    return TtsFloatingGeometry::dockDragBounds(area != nullptr ? QSizeF(area->size()) : QSizeF(), m_safePadding,
        dockWidth(), m_measured.height(), m_bottomReserve);
}

QPointF DraggableTtsDock::dockPosition() const
{
    const QRectF bounds = dragBounds();
    // Clamped again here because the bounds may have shrunk since the last mouse move, for
    // instance when the area was resized.
    if (m_drag.isDragging() && m_dragPosition)
        return TtsFloatingGeometry::clampInto(*m_dragPosition, bounds);
    return TtsFloatingGeometry::pixelFromNormalized(m_normalized, bounds);
}

double DraggableTtsDock::scale() const
{
    return m_scale.value(m_clock.steadyMicros());
}

double DraggableTtsDock::childHeight(double width) const
{
    if (m_child == nullptr)
        return m_measured.height();
    const int preferred
        = m_child->hasHeightForWidth() ? m_child->heightForWidth(int(width)) : m_child->sizeHint().height();
    // The child's minimum and the 1 are floors: a preferred height of 60 with a minimum of 80
    // gives 80, and a child without a valid hint still gets one pixel.
    return std::max({preferred, m_child->minimumHeight(), 1});
}

void DraggableTtsDock::relayout()
{
    // Setting the geometries below can send events that lead back here; the guard drops such
    // nested calls.
    if (m_laying)
        return;
    m_laying = true;
    const double width = dockWidth();
    const QPointF at = dockPosition();
    const int height = int(std::lround(childHeight(width)));
    // The widget is larger than the player by kHalo on each side, which leaves room for the shadow
    // and the lifted frame. Moving it back by the same kHalo puts the child exactly at the
    // computed position.
    setGeometry(int(std::lround(at.x())) - kHalo, int(std::lround(at.y())) - kHalo, int(std::lround(width)) + 2 * kHalo,
        height + 2 * kHalo);
    if (m_child != nullptr)
        m_child->setGeometry(kHalo, kHalo, int(std::lround(width)), height);
    m_laying = false;
    // The drag limits follow the player's size as laid out, read on the next turn.
    if (!m_measure.isActive())
        m_measure = m_clock.singleShot(0ms, [this] { syncMeasuredSize(); });
}

// Each relayout() arms another measurement, and a new size causes another relayout(). The round
// ends when the size is within one pixel of the last one, a tolerance that also keeps rounding
// from restarting it.
void DraggableTtsDock::syncMeasuredSize()
{
    if (m_child == nullptr)
        return;
    const QSizeF laidOut = m_child->size();
    if (std::abs(laidOut.width() - m_measured.width()) <= 1 && std::abs(laidOut.height() - m_measured.height()) <= 1)
        return;
    m_measured = laidOut;
    relayout();
}

bool DraggableTtsDock::event(QEvent *event)
{
    // The player asks for another size: lay it out again, and measure it after.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

bool DraggableTtsDock::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void DraggableTtsDock::mousePressEvent(QMouseEvent *event)
{
    // Presses reach the dock only where the player has no control of its own.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Global coordinates, because the dock moves under the pointer and its local ones would shift
    // with it.
    m_drag.press(event->globalPosition());
}

void DraggableTtsDock::mouseMoveEvent(QMouseEvent *event)
{
    QPointF delta;
    const FloatingDrag::Step step = m_drag.move(event->globalPosition(), delta);
    if (step == FloatingDrag::Step::None)
        return;
    const QRectF bounds = dragBounds();
    if (step == FloatingDrag::Step::Started) {
        m_haptics.selectionClick();
        // The drag begins at the resting place in pixels; the first delta is added to it below.
        m_dragPosition = TtsFloatingGeometry::pixelFromNormalized(m_normalized, bounds);
        scaleTo(1.02);
    }
    // The clamped result is stored, so movement past an edge does not pile up and the dock leaves
    // the edge as soon as the pointer turns back.
    m_dragPosition = TtsFloatingGeometry::clampInto(*m_dragPosition + delta, bounds);
    relayout();
}

void DraggableTtsDock::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_drag.release())
        return;
    const QRectF bounds = dragBounds();
    const QPointF dropped = m_dragPosition.value_or(TtsFloatingGeometry::pixelFromNormalized(m_normalized, bounds));
    m_dragPosition.reset();
    scaleTo(1.0);
    // m_normalized is not changed here. The owner has to answer with setNormalizedPosition(), or
    // the relayout() below takes the dock back to where the drag began.
    if (m_onPositionChanged)
        m_onPositionChanged(TtsFloatingGeometry::dockNormalizedFromPixel(dropped, bounds));
    relayout();
}

void DraggableTtsDock::scaleTo(double target)
{
    m_scale.animateTo(
        target, m_clock.steadyMicros(), ReduceMotion::isEnabled() ? 0ms : kScaleDuration, QEasingCurve::OutCubic);
    update();
    // A timer already running is kept: releasing the dock during the lift only gives the scale a
    // new target, and the same ticks carry it there.
    if (!m_frames.isActive()) {
        m_frames = m_clock.periodic(kDockFrame, [this] {
            // Repaints before the check, so the tick that finds the animation finished still draws
            // its end value.
            update();
            if (!m_scale.isRunning(m_clock.steadyMicros()))
                m_frames.cancel();
        });
    }
}

void DraggableTtsDock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = DiscoveryColors::isDark(this);
    const QRectF inner = QRectF(rect()).adjusted(kHalo, kHalo, -kHalo, -kHalo);
    // The frame grows a little around the player while it is lifted; the player itself keeps its layout.
    const double grow = scale() - 1.0;
    // The growth is split between opposite sides: at a scale of 1.02 a player 300 wide gets 300 *
    // 0.02 / 2 = 3 pixels on the left and on the right.
    const QRectF frame = inner.adjusted(
        -inner.width() * grow / 2, -inner.height() * grow / 2, inner.width() * grow / 2, inner.height() * grow / 2);
    const bool lifted = m_drag.isDragging();
    KitPainting::paintShadows(painter, frame, kDockRadius,
        {BoxShadow {
            withOpacity(Qt::black, dark ? 40 : (lifted ? 18 : 12)), {0, lifted ? 8.0 : 4.0}, lifted ? 12.0 : 8.0}});
    QPainterPath shape;
    shape.addRoundedRect(frame, kDockRadius, kDockRadius);
    QColor fill = DiscoveryColors(dark).glassTint();
    // An opaque fill would hide the sheen, so the sheen is painted only in the translucent case.
    if (DiscoveryGlass::reducedTransparency()) {
        fill.setAlphaF(1.0f);
    } else {
        // The glass's blur is approximated as the kit's glass does: a sheen under a translucent tint.
        if (dark)
            painter.fillPath(shape, withOpacity(Qt::white, 6));
        else
            painter.fillPath(shape, AppColors::glassGradient().over(frame));
        fill.setAlphaF(0.88f); // the player's texts stay clear of the page's lines
    }
    painter.fillPath(shape, fill);
    painter.setPen(QPen(DiscoveryColors(dark).edge(), 1));
    painter.drawPath(shape);
}
