#include "app/utils/async/clock.h"

#include "app/utils/async/cancellation.h"
#include "app/utils/async/process_shutdown.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <coroutine>
#include <memory>

namespace {

// What a pending wait owns; it lives in the waiting coroutine's frame, so a frame destroyed while waiting takes
// its timer with it.
struct PendingWait {
    ClockTimer timer;
    Subscription onCancel;
    Subscription onShutdown;
    std::shared_ptr<const int> lifetime; // held weakly by a resumption queued at shutdown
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
        // Not through the clock: at shutdown a test's clock may be gone while a wait it started is not.
        pending->onShutdown = processShutdown::token().onCancel([pending, waiting] {
            pending->timer.cancel();
            pending->onCancel.cancel();
            pending->lifetime = std::make_shared<const int>(0);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [waiting, alive = std::weak_ptr<const int>(pending->lifetime)] {
                    if (!alive.expired())
                        waiting.resume();
                },
                Qt::QueuedConnection);
        });
    }
    void await_resume() noexcept
    {
        m_pending->onCancel.cancel();
        m_pending->onShutdown.cancel();
    }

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
    const CancellationToken shutdown = processShutdown::token();
    shutdown.throwIfCancelled();
    PendingWait pending;
    co_await TimerAwaiter(*this, duration, nullptr, pending);
    shutdown.throwIfCancelled();
}

QCoro::Task<> Clock::delay(std::chrono::milliseconds duration, CancellationToken cancellation)
{
    const CancellationToken shutdown = processShutdown::token();
    cancellation.throwIfCancelled();
    shutdown.throwIfCancelled();
    PendingWait pending;
    co_await TimerAwaiter(*this, duration, &cancellation, pending);
    cancellation.throwIfCancelled();
    shutdown.throwIfCancelled();
}
