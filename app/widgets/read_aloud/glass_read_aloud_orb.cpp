/*
 * Draws a round button and handles its taps, drags and keys. Incoming state is reduced to a
 * Content, whose key decides whether the centre cross-fades, while crystalLook() feeds the face
 * painter. Movement is computed from the clock at paint time: two tweens and a spin start hold the
 * timing, and one shared frame timer asks for repaints until isAnimating() turns false. Mouse
 * steps go through m_drag, and orbPosition() picks between the live drag place and the normalised
 * one given by the owner.
 */
#include "app/widgets/read_aloud/glass_read_aloud_orb.h"

#include "app/platform/desktop/haptic_feedback.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/theme/app_fonts.h"
#include "app/utils/async/clock.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/read_aloud/read_aloud_glyph_painter.h"
#include "app/widgets/read_aloud/tts_floating_geometry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kOrbFrame {16};

bool isBusyPhase(ZelmoraTtsPlaybackPhase phase)
{
    return phase == ZelmoraTtsPlaybackPhase::downloadingModel || phase == ZelmoraTtsPlaybackPhase::preparingEngine
        || phase == ZelmoraTtsPlaybackPhase::synthesizing;
}

QColor orbColor(QRgb rgb, double opacity)
{
    QColor colour = QColor::fromRgb(rgb);
    colour.setAlphaF(float(opacity));
    return colour;
}

} // namespace

GlassReadAloudOrb::GlassReadAloudOrb(Clock &clock, HapticFeedback &haptics, QWidget *area)
    : QWidget(area)
    , m_clock(clock)
    , m_haptics(haptics)
    , m_drag(QApplication::startDragDistance())
{
    setObjectName(u"word_viewer_floating_tts_orb"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // The widget is larger than the orb: 60 + 2 * 16 = 92 pixels a side, which leaves the halo
    // inside the area the widget can paint.
    const int side = int(kSize) + 2 * kHalo;
    setFixedSize(side, side);
    if (area != nullptr)
        area->installEventFilter(this);
    syncSpinner();
    relayout();
}

GlassReadAloudOrb::~GlassReadAloudOrb() = default;

void GlassReadAloudOrb::setReaderState(const ZelmoraTtsReaderState &state)
{
    // Taken before m_state is overwritten, because it becomes the content that fades out. The keys
    // alone are compared, so a download going from 41% to 42% repaints without a cross-fade.
    const Content before = content();
    m_state = state;
    const Content after = content();
    // A change while shown is animated; the first state of an orb not yet on screen is simply its look.
    if (after.key != before.key && isVisible()) {
        m_previous = before;
        // The jump back to 0 is required: at rest the target is already 1, and animateTo() returns
        // early for an unchanged target. A change during a running cross-fade thus starts it again
        // from 0.
        m_switch.jumpTo(0.0);
        m_switch.animateTo(1.0, now(), ReduceMotion::isEnabled() ? 0ms : kSwitchDuration, QEasingCurve::Linear);
    }
    // Has to come before animate(), which reads the spin start to decide whether frames are
    // needed.
    syncSpinner();
    animate();
    update();
}

void GlassReadAloudOrb::setDark(bool dark)
{
    m_dark = dark;
    update();
}

void GlassReadAloudOrb::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
}

// During a drag the new value is stored but not shown, as orbPosition() prefers the drag place
// until the release.
void GlassReadAloudOrb::setNormalizedPosition(QPointF position)
{
    m_normalized = position;
    relayout();
}

void GlassReadAloudOrb::setOnPositionChanged(std::function<void(QPointF)> onPositionChanged)
{
    m_onPositionChanged = std::move(onPositionChanged);
}

void GlassReadAloudOrb::setSafePadding(QMarginsF padding)
{
    m_safePadding = padding;
    relayout();
}

void GlassReadAloudOrb::setSemanticLabel(const QString &label)
{
    setToolTip(label);
    setAccessibleName(label);
}

// Busy includes the download, so that phase is tested first to get its own key and percentage; a
// progress of 0.426 gives 42.6, rounded to 43.
GlassReadAloudOrb::Content GlassReadAloudOrb::content() const
{
    const ZelmoraTtsPlaybackPhase phase = m_state.phase;
    Content shown {{}, phase == ZelmoraTtsPlaybackPhase::playing, isBusyPhase(phase), std::nullopt};
    if (phase == ZelmoraTtsPlaybackPhase::downloadingModel) {
        shown.key = u"tts_orb_dl"_s;
        shown.percent = int(std::lround(m_state.downloadProgress * 100));
    } else if (shown.playing) {
        shown.key = u"tts_orb_pause"_s;
    } else if (shown.busy) {
        shown.key = u"tts_orb_busy"_s;
    } else {
        shown.key = u"tts_orb_play"_s;
    }
    return shown;
}

QString GlassReadAloudOrb::contentKey() const
{
    return content().key;
}

std::optional<int> GlassReadAloudOrb::downloadPercent() const
{
    return content().percent;
}

ReadAloudCrystalLook GlassReadAloudOrb::crystalLook() const
{
    const Content shown = content();
    std::optional<double> progress;
    if (m_state.phase == ZelmoraTtsPlaybackPhase::downloadingModel)
        progress = m_state.downloadProgress;
    double spin = 0.0;
    if (m_spinStartMicros) {
        // The remainder keeps the turn from 0 to just under 1: 1,687,500 microseconds after the
        // start, 337,500 are left over from a period of 1,350,000, giving 0.25.
        const qint64 period = std::chrono::duration_cast<std::chrono::microseconds>(kSpinPeriod).count();
        spin = double((now() - *m_spinStartMicros) % period) / double(period);
    }
    return {m_dark, shown.playing, shown.busy, progress, spin};
}

// The start time is set once and kept while the phase passes from preparing to synthesising, so
// the ring does not jump back to its beginning.
void GlassReadAloudOrb::syncSpinner()
{
    // The download has its own ring; only preparing and synthesising spin.
    const bool spins = m_state.phase == ZelmoraTtsPlaybackPhase::preparingEngine
        || m_state.phase == ZelmoraTtsPlaybackPhase::synthesizing;
    if (spins && !m_spinStartMicros)
        m_spinStartMicros = now();
    else if (!spins)
        m_spinStartMicros.reset();
}

double GlassReadAloudOrb::scale() const
{
    return m_scale.value(now());
}

QRectF GlassReadAloudOrb::dragBounds() const
{
    const QWidget *area = parentWidget();
    return TtsFloatingGeometry::orbDragBounds(area != nullptr ? QSizeF(area->size()) : QSizeF(), m_safePadding);
}

QPointF GlassReadAloudOrb::orbPosition() const
{
    const QRectF bounds = dragBounds();
    if (m_drag.isDragging() && m_dragPosition)
        return TtsFloatingGeometry::clampInto(*m_dragPosition, bounds);
    return TtsFloatingGeometry::pixelFromNormalized(m_normalized, bounds);
}

void GlassReadAloudOrb::relayout()
{
    const QPointF at = orbPosition();
    // Bounds and positions are for the orb itself, so the halo is taken off to place the widget:
    // an orb at x 100 puts the widget at 84.
    move(int(std::lround(at.x())) - kHalo, int(std::lround(at.y())) - kHalo);
}

bool GlassReadAloudOrb::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

QRectF GlassReadAloudOrb::orbRect() const
{
    return QRectF(kHalo, kHalo, kSize, kSize);
}

void GlassReadAloudOrb::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !orbRect().contains(event->position())) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_drag.press(event->globalPosition());
    scaleTo(0.94);
}

void GlassReadAloudOrb::mouseMoveEvent(QMouseEvent *event)
{
    QPointF delta;
    const FloatingDrag::Step step = m_drag.move(event->globalPosition(), delta);
    if (step == FloatingDrag::Step::None)
        return;
    const QRectF bounds = dragBounds();
    if (step == FloatingDrag::Step::Started) {
        m_haptics.selectionClick();
        // The drag starts from the stored place, and the first delta holds the whole way since the
        // press, so the orb catches up with the pointer. Clearing m_pressed keeps the release from
        // counting as a tap.
        m_dragPosition = TtsFloatingGeometry::pixelFromNormalized(m_normalized, bounds);
        m_pressed = false;
        setCursor(Qt::ClosedHandCursor);
        scaleTo(1.08);
    }
    // The clamped place is what accumulates: with the pointer 50 pixels past an edge, moving 10
    // back brings the orb 10 off that edge at once.
    m_dragPosition = TtsFloatingGeometry::clampInto(*m_dragPosition + delta, bounds);
    relayout();
}

void GlassReadAloudOrb::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_drag.isPressed())
        return;
    const bool wasPressed = m_pressed;
    m_pressed = false;
    // release() ends the drag state first, so from here on orbPosition() reads m_normalized. The
    // drop is not stored here: unless the callback hands it back through setNormalizedPosition(),
    // relayout() returns the orb to its former place. The callback must leave the orb alive, since
    // relayout() runs after it.
    if (m_drag.release()) {
        const QRectF bounds = dragBounds();
        const QPointF dropped = m_dragPosition.value_or(TtsFloatingGeometry::pixelFromNormalized(m_normalized, bounds));
        const QPointF normalized = TtsFloatingGeometry::orbNormalizedFromPixel(dropped, bounds);
        m_dragPosition.reset();
        setCursor(Qt::PointingHandCursor);
        scaleTo(1.0);
        if (m_onPositionChanged)
            m_onPositionChanged(normalized);
        relayout();
        return;
    }
    // Comes before tap(), which may destroy the orb.
    scaleTo(1.0);
    // Released away from the orb: the tap is cancelled.
    if (wasPressed && orbRect().contains(event->position()))
        tap();
}

void GlassReadAloudOrb::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Calls a local copy of the callback, so the callable stays valid if running it destroys the orb
// along with m_onTap. Callers must return right after tap().
void GlassReadAloudOrb::tap()
{
    m_haptics.lightImpact();
    // The reader's action may replace the orb with the dock; nothing of this object is touched after it.
    if (const std::function<void()> onTap = m_onTap)
        onTap();
}

void GlassReadAloudOrb::scaleTo(double target)
{
    m_scale.animateTo(target, now(), ReduceMotion::isEnabled() ? 0ms : kScaleDuration, QEasingCurve::OutCubic);
    animate();
    update();
}

qint64 GlassReadAloudOrb::now() const
{
    return m_clock.steadyMicros();
}

bool GlassReadAloudOrb::isAnimating() const
{
    const qint64 at = now();
    return m_spinStartMicros || m_scale.isRunning(at) || m_switch.isRunning(at);
}

void GlassReadAloudOrb::animate()
{
    if (isAnimating() && !m_frames.isActive())
        m_frames = m_clock.periodic(kOrbFrame, [this] { onFrame(); });
}

void GlassReadAloudOrb::onFrame()
{
    // Repaints before the check, so the final values get painted even though the timer stops in
    // this same call.
    update();
    if (!isAnimating()) {
        m_previous.reset();
        m_frames.cancel();
    }
}

void GlassReadAloudOrb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = kSize / 2 * scale();
    const QPointF centre = QRectF(rect()).center();
    paintHalo(painter, centre, radius);

    painter.save();
    // The crystal painter centres its face in a box that starts at the origin, so the origin moves
    // to that box's corner.
    painter.translate(centre - QPointF(radius, radius));
    ReadAloudCrystalPainter(crystalLook()).paint(painter, QSizeF(2 * radius, 2 * radius));
    painter.restore();

    const qint64 at = now();
    // The linear share is read so that each part can use its own curve. Halfway, at 95 of 190 ms,
    // the old content has opacity 1 - 0.25 = 0.75 and the new one 0.5; OutBack is already past 1
    // there, so the new content stands at about 1.02 of its size before settling.
    const double t = m_switch.linear(at);
    const double orbScale = radius / (kSize / 2);
    if (m_previous && t < 1.0) {
        const double fading = 1.0 - QEasingCurve(QEasingCurve::InQuad).valueForProgress(t);
        paintContent(painter, *m_previous, centre, fading, orbScale);
        const double grow = 0.78 + 0.22 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(t);
        paintContent(painter, content(), centre, t, orbScale * grow);
    } else {
        paintContent(painter, content(), centre, 1.0, orbScale);
    }
}

void GlassReadAloudOrb::paintHalo(QPainter &painter, QPointF centre, double radius) const
{
    const bool dragging = m_drag.isDragging();
    // The shadow grows and drops further while the orb is lifted.
    const double shadowReach = radius + (dragging ? 14 : 9);
    const QPointF shadowCentre = centre + QPointF(0, dragging ? 6 : 3);
    QRadialGradient shadow(shadowCentre, shadowReach);
    // Stops are shares of the gradient's reach, so the fade begins just inside the rim: at rest 24
    // / 39, about 0.62.
    shadow.setColorAt(radius * 0.8 / shadowReach, orbColor(0x000000, m_dark ? 0.45 : 0.28));
    shadow.setColorAt(1.0, orbColor(0x000000, 0.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(shadowCentre, shadowReach, shadowReach);

    if (m_state.phase == ZelmoraTtsPlaybackPhase::playing) {
        const double glowReach = radius + 14;
        QRadialGradient glow(centre, glowReach);
        glow.setColorAt(radius * 0.9 / glowReach, m_dark ? orbColor(0xF59E0B, 0.42) : orbColor(0x3B82F6, 0.45));
        glow.setColorAt(1.0, orbColor(0xFFFFFF, 0.0));
        painter.setBrush(glow);
        painter.drawEllipse(centre, glowReach, glowReach);
    }

    // Qt Widgets cannot blur what lies behind: a frosted sheen stands in for the glass's blur, and under reduced
    // transparency the face sits on an opaque disc instead.
    if (DiscoveryGlass::reducedTransparency())
        painter.setBrush(m_dark ? orbColor(0x0F172A, 1.0) : orbColor(0x1E3A8A, 1.0));
    else
        painter.setBrush(orbColor(0xFFFFFF, m_dark ? 0.06 : 0.22));
    painter.drawEllipse(centre, radius, radius);
}

void GlassReadAloudOrb::paintContent(
    QPainter &painter, const Content &shown, QPointF centre, double opacity, double scale) const
{
    if (opacity <= 0.0)
        return;
    painter.save();
    painter.setOpacity(opacity);
    painter.translate(centre);
    painter.scale(scale, scale);
    // Tests presence, not value, so a download at 0 still shows 0% and not a glyph.
    if (shown.percent) {
        QFont font(AppFonts::familiesFor(AppFonts::sans).front());
        font.setPixelSize(13);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(
            QRectF(-kSize / 2, -kSize / 2, kSize, kSize), Qt::AlignCenter, QString::number(*shown.percent) + u'%');
    } else {
        const double half = ReadAloudGlyphPainter::kGlyphSize / 2;
        painter.translate(-half, -half);
        ReadAloudGlyphPainter(shown.playing, shown.busy)
            .paint(painter, QSizeF(ReadAloudGlyphPainter::kGlyphSize, ReadAloudGlyphPainter::kGlyphSize));
    }
    painter.restore();
}
