#include "app/platform/clock.h"

#include "app/utils/cancellation.h"

#include <QTimeZone>
#include <coroutine>

namespace {

// Suspends the awaiting coroutine until a clock timer fires. The handle lives in the awaiter, so a coroutine
// frame destroyed while waiting takes its timer with it.
class TimerAwaiter {
public:
    TimerAwaiter(Clock &clock, std::chrono::milliseconds duration, const CancellationToken *cancellation)
        : m_clock(clock)
        , m_duration(duration)
        , m_cancellation(cancellation)
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_timer = m_clock.singleShot(m_duration, [waiting] { waiting.resume(); });
        if (m_cancellation) {
            // Resume on the next turn rather than inside cancel(), so the canceller's stack is not re-entered.
            m_onCancel = m_cancellation->onCancel([this, waiting] {
                m_timer = m_clock.singleShot(std::chrono::milliseconds(0), [waiting] { waiting.resume(); });
            });
        }
    }
    void await_resume() noexcept { m_onCancel.cancel(); }

private:
    Clock &m_clock;
    std::chrono::milliseconds m_duration;
    const CancellationToken *m_cancellation;
    ClockTimer m_timer;
    Subscription m_onCancel;
};

} // namespace

qint64 Clock::nowUtcMs() const
{
    const qint64 micros = nowUtcMicros();
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

QDateTime Clock::nowUtc() const
{
    return QDateTime::fromMSecsSinceEpoch(nowUtcMs(), QTimeZone::utc());
}

QDateTime Clock::nowLocal() const
{
    return QDateTime::fromMSecsSinceEpoch(nowUtcMs(), Qt::LocalTime);
}

ClockTimer Clock::singleShot(std::chrono::milliseconds delay, std::function<void()> onFire)
{
    return ClockTimer(startTimer(delay, TimerKind::SingleShot, std::move(onFire)));
}

ClockTimer Clock::periodic(std::chrono::milliseconds interval, std::function<void()> onTick)
{
    return ClockTimer(startTimer(interval, TimerKind::Periodic, std::move(onTick)));
}

QCoro::Task<> Clock::delay(std::chrono::milliseconds duration)
{
    co_await TimerAwaiter(*this, duration, nullptr);
}

QCoro::Task<> Clock::delay(std::chrono::milliseconds duration, CancellationToken cancellation)
{
    cancellation.throwIfCancelled();
    co_await TimerAwaiter(*this, duration, &cancellation);
    cancellation.throwIfCancelled();
}
