/*
 * Changes one view transform by gestures and eases it back to the identity. zoomBy() and panBy()
 * stop a running reset and store their result through setTransform(), which then notifies the
 * listener. When a gesture ends near scale 1, resetZoom() starts the way back, and step()
 * reschedules itself on the clock until the time is up.
 */
#include "app/controllers/books/image_zoom_controller.h"

#include "app/utils/async/clock.h"

#include <QEasingCurve>
#include <algorithm>
#include <cmath>

namespace {

// The ease-in-out curve: a cubic Bézier through (0.42, 0) and (0.58, 1).
const QEasingCurve &easeInOut()
{
    static const QEasingCurve curve = [] {
        QEasingCurve eased(QEasingCurve::BezierSpline);
        eased.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return eased;
    }();
    return curve;
}

qreal lerp(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

} // namespace

ImageZoomController::ImageZoomController(Clock &clock)
    : m_clock(clock)
{
}

qreal ImageZoomController::scale() const
{
    return std::max(std::hypot(m_transform.m11(), m_transform.m12()), std::hypot(m_transform.m21(), m_transform.m22()));
}

void ImageZoomController::zoomBy(qreal factor, QPointF focal)
{
    // Zero, negative and NaN factors are dropped before the cancel below, so they do not stop a
    // running reset.
    if (!(factor > 0))
        return;
    m_frame.cancel();
    const qreal current = scale();
    const qreal target = std::clamp(current * factor, kMinScale, kMaxScale);
    // The factor that is left after clamping: at scale 4 a factor of 2 is held at 5, so 1.25 is
    // applied.
    const qreal applied = current > 0 ? target / current : 1;
    // Zooming about the focal point keeps the picture point under it in place.
    setTransform(m_transform * QTransform::fromTranslate(-focal.x(), -focal.y())
        * QTransform::fromScale(applied, applied) * QTransform::fromTranslate(focal.x(), focal.y()));
}

void ImageZoomController::panBy(QPointF delta)
{
    m_frame.cancel();
    setTransform(m_transform * QTransform::fromTranslate(delta.x(), delta.y()));
}

void ImageZoomController::wheelZoom(qreal factor, QPointF focal)
{
    zoomBy(factor, focal);
    m_wheelEnd = m_clock.singleShot(kWheelGestureEnd, [this] { gestureEnded(); });
}

void ImageZoomController::gestureEnded()
{
    // A wheel timer still pending would otherwise end the gesture a second time and could restart
    // the reset.
    m_wheelEnd.cancel();
    // Only the scale counts, so a picture that was just panned at scale 1 also glides back.
    if (std::abs(scale() - 1) < kSnapTolerance)
        resetZoom();
}

void ImageZoomController::resetZoom()
{
    // Kept fixed for the whole reset, since step() interpolates from here and not from the current
    // transform.
    m_resetFrom = m_transform;
    m_resetStartMicros = m_clock.steadyMicros();
    m_frame = m_clock.singleShot(kFrame, [this] { step(); });
}

void ImageZoomController::step()
{
    const qint64 total = std::chrono::microseconds(kResetDuration).count();
    const qint64 elapsed = m_clock.steadyMicros() - m_resetStartMicros;
    // Taken from elapsed time, not from counted frames, so a late frame catches up.
    const qreal t = std::clamp(qreal(elapsed) / total, 0.0, 1.0);
    const qreal eased = easeInOut().valueForProgress(t);
    const QTransform &a = m_resetFrom;
    setTransform(QTransform(lerp(a.m11(), 1, eased), lerp(a.m12(), 0, eased), lerp(a.m21(), 0, eased),
        lerp(a.m22(), 1, eased), lerp(a.dx(), 0, eased), lerp(a.dy(), 0, eased)));
    if (t >= 1) {
        setTransform(QTransform());
        return;
    }
    // The last frame lands on the end of the animation exactly.
    const qint64 remaining = total - elapsed;
    // Rounded up to whole milliseconds: 7200 µs left give 8 ms, where 7 ms would fire before the
    // end and need another frame.
    const auto next = std::min(kFrame, std::chrono::milliseconds((remaining + 999) / 1000));
    m_frame = m_clock.singleShot(next, [this] { step(); });
}

void ImageZoomController::setTransform(const QTransform &transform)
{
    m_transform = transform;
    if (m_onChanged)
        m_onChanged();
}
