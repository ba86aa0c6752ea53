/*
 * Implements the clock with the standard clocks for time and QTimer for callbacks. startTimer()
 * returns a handle that owns a running timer; cancelling or destroying it stops further callbacks.
 * The timer fires through the event loop of the thread that started it.
 */
#include "app/platform/system/system_clock.h"

#include <QTimer>
#include <algorithm>
#include <climits>

namespace {

class QtTimerControl : public ClockTimer::Control {
public:
    QtTimerControl(std::chrono::milliseconds interval, Clock::TimerKind kind, std::function<void()> onFire)
        : m_timer(new QTimer)
    {
        const bool periodic = kind == Clock::TimerKind::Periodic;
        // QTimer takes an int of milliseconds; a periodic zero interval would spin the event loop.
        const qint64 floor = periodic ? 1 : 0;
        // A one-shot of -5 ms becomes 0 and fires on the next turn of the loop, a periodic 0
        // becomes 1, and anything above INT_MAX is cut to it, about 24.8 days.
        m_timer->setInterval(int(std::clamp<qint64>(interval.count(), floor, INT_MAX)));
        m_timer->setSingleShot(!periodic);
        // Coarse timers may be off by about 5%, which would matter more for short intervals.
        m_timer->setTimerType(interval < std::chrono::seconds(1) ? Qt::PreciseTimer : Qt::CoarseTimer);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(onFire));
        m_timer->start();
    }
    ~QtTimerControl() override { cancel(); }

    void cancel() override
    {
        if (!m_timer)
            return;
        m_timer->stop();
        m_timer->disconnect();
        // The handle may be dropped from inside the timer's own callback: delete the QTimer later.
        m_timer->deleteLater();
        // Makes a second cancel() do nothing, such as the one from the destructor, and isActive()
        // answer false.
        m_timer = nullptr;
    }
    bool isActive() const override { return m_timer && m_timer->isActive(); }

private:
    QTimer *m_timer;
};

} // namespace

qint64 SystemClock::nowUtcMicros() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Unaffected by changes to the system time, but its starting point is unspecified: only
// differences between two readings mean anything.
qint64 SystemClock::steadyMicros() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::unique_ptr<ClockTimer::Control> SystemClock::startTimer(
    std::chrono::milliseconds interval, TimerKind kind, std::function<void()> onFire)
{
    return std::make_unique<QtTimerControl>(interval, kind, std::move(onFire));
}
