/*
 * Interpolates between two stored ends from the elapsed time whenever it is read, so nothing has
 * to tick it.
 */
#include "app/widgets/read_aloud/floating_tween.h"

#include <algorithm>

void FloatingTween::animateTo(
    double target, qint64 nowMicros, std::chrono::milliseconds duration, QEasingCurve::Type curve)
{
    // Asking again for the target already set leaves a running move its original start and
    // duration.
    if (target == m_to)
        return;
    // Read before m_to changes, since value() still needs the old target.
    m_from = value(nowMicros);
    m_to = target;
    m_startMicros = nowMicros;
    m_durationMicros = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
    m_curve = QEasingCurve(curve);
}

void FloatingTween::jumpTo(double value)
{
    m_from = m_to = value;
    m_durationMicros = 0;
}

double FloatingTween::linear(qint64 nowMicros) const
{
    if (m_durationMicros <= 0)
        return 1.0;
    return std::clamp(double(nowMicros - m_startMicros) / double(m_durationMicros), 0.0, 1.0);
}

double FloatingTween::value(qint64 nowMicros) const
{
    return m_from + (m_to - m_from) * m_curve.valueForProgress(linear(nowMicros));
}
