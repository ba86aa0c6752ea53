#pragma once

#include <QEasingCurve>
#include <QtGlobal>
#include <chrono>

// A value moving to a new target over a fixed time along an easing curve, read against a steady time in
// microseconds, so that the floating controls animate on the injected clock. A new target starts from the value
// shown at that moment.
class FloatingTween {
public:
    explicit FloatingTween(double value = 0.0)
        : m_from(value)
        , m_to(value)
    {
    }

    void animateTo(double target, qint64 nowMicros, std::chrono::milliseconds duration, QEasingCurve::Type curve);
    void jumpTo(double value);

    double value(qint64 nowMicros) const;
    // The raw share of the time gone, 0 to 1, before the curve.
    double linear(qint64 nowMicros) const;
    double target() const { return m_to; }
    bool isRunning(qint64 nowMicros) const { return nowMicros < m_startMicros + m_durationMicros; }

private:
    double m_from;
    double m_to;
    qint64 m_startMicros = 0;
    qint64 m_durationMicros = 0;
    QEasingCurve m_curve;
};
