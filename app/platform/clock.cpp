#include "app/platform/clock.h"

#include "app/utils/async/cancellation.h"

#include <QTimeZone>
#include <coroutine>

namespace {

// What a pending wait owns; it lives in the waiting coroutine's frame, so a frame destroyed while waiting takes
// its timer with it.
struct PendingWait {
    ClockTimer timer;
    Subscription onCancel;
};

// Suspends the awaiting coroutine until a clock timer fires. Trivially destructible on purpose: g++ 12 may
// destroy an awaiter temporary twice, so everything with a destructor stays in PendingWait.
class TimerAwaiter {
public:
    TimerAwaiter(
        Clock &clock, std::chrono::milliseconds duration, const CancellationToken *cancellation, PendingWait &pending)
        : m_clock(&clock)
        , m_duration(duration)
        , m_cancellation(cancellation)
        , m_pending(&pending)
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        Clock *clock = m_clock;
        PendingWait *pending = m_pending;
        pending->timer = clock->singleShot(m_duration, [waiting] { waiting.resume(); });
        if (m_cancellation) {
            // Resume on the next turn rather than inside cancel(), so the canceller's stack is not re-entered.
            pending->onCancel = m_cancellation->onCancel([clock, pending, waiting] {
                pending->timer = clock->singleShot(std::chrono::milliseconds(0), [waiting] { waiting.resume(); });
            });
        }
    }
    void await_resume() noexcept { m_pending->onCancel.cancel(); }

private:
    Clock *m_clock;
    std::chrono::milliseconds m_duration;
    const CancellationToken *m_cancellation;
    PendingWait *m_pending;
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
    PendingWait pending;
    co_await TimerAwaiter(*this, duration, nullptr, pending);
}

QCoro::Task<> Clock::delay(std::chrono::milliseconds duration, CancellationToken cancellation)
{
    cancellation.throwIfCancelled();
    PendingWait pending;
    co_await TimerAwaiter(*this, duration, &cancellation, pending);
    cancellation.throwIfCancelled();
}
