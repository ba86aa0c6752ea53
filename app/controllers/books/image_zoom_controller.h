#pragma once

#include "app/utils/async/clock_timer.h"

#include <QPointF>
#include <QTransform>
#include <chrono>
#include <functional>

class Clock;

// The zoom and pan of a full-screen picture: scale kept between 0.5 and 5, a gesture that ends close to the
// unzoomed view (within 0.1) snapping back, and a reset that eases back to the unzoomed view over 200 ms on the
// injected clock. Wheel zooming has no end event of its own: it ends 250 ms after its last step.
class ImageZoomController {
public:
    static constexpr qreal kMinScale = 0.5;
    static constexpr qreal kMaxScale = 5;
    static constexpr qreal kSnapTolerance = 0.1;
    static constexpr std::chrono::milliseconds kResetDuration {200};
    static constexpr std::chrono::milliseconds kWheelGestureEnd {250};
    static constexpr std::chrono::milliseconds kFrame {16};

    explicit ImageZoomController(Clock &clock);

    const QTransform &transform() const { return m_transform; }
    // The largest scale factor on either axis.
    qreal scale() const;
    bool isResetting() const { return m_frame.isActive(); }

    // Zooms by `factor` around `focal` (view coordinates), within the scale limits. A gesture in progress stops
    // a running reset.
    void zoomBy(qreal factor, QPointF focal);
    void panBy(QPointF delta);
    // One wheel step of zooming; the gesture ends when no step follows within 250 ms.
    void wheelZoom(qreal factor, QPointF focal);
    // A pinch or drag was released: back to the unzoomed view when the scale is within 0.1 of 1.
    void gestureEnded();
    // Eases from the current transform to the identity over 200 ms (also when already there).
    void resetZoom();

    // Called after every change of the transform.
    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

private:
    void step();
    void setTransform(const QTransform &transform);

    Clock &m_clock;
    QTransform m_transform;
    QTransform m_resetFrom;
    qint64 m_resetStartMicros = 0;
    ClockTimer m_frame;
    ClockTimer m_wheelEnd;
    std::function<void()> m_onChanged;
};
