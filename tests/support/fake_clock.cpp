/*
 * Keeps time as a steady count plus an offset that turns it into wall time, with the pending
 * timers in an unsorted vector. Moving time means picking the earliest timer, setting the steady
 * count to its due time, firing it and running queued events, then looking again, because that
 * work may have started or cancelled timers. The state is shared with the timer handles through
 * weak pointers, so a handle may outlive the clock.
 */
#include "tests/support/fake_clock.h"

#include <QCoreApplication>
#include <algorithm>
#include <vector>

namespace {

void runQueuedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

struct FakeClock::State {
    struct Timer {
        quint64 id;
        // In steady time, so setNowUtcMs() does not shift a pending timer.
        qint64 dueMicros;
        quint64 order;
        qint64 intervalMicros;
        bool periodic;
        std::shared_ptr<std::function<void()>> onFire;
    };

    qint64 steadyMicros = 0;
    qint64 wallOffsetMicros = 0;
    quint64 nextId = 1;
    quint64 nextOrder = 0;
    std::vector<Timer> timers;

    // Gives end() when nothing is pending. Of two timers due at 5000 with orders 3 and 7, the one
    // with order 3 wins.
    std::vector<Timer>::iterator earliest()
    {
        return std::min_element(timers.begin(), timers.end(), [](const Timer &a, const Timer &b) {
            return a.dueMicros != b.dueMicros ? a.dueMicros < b.dueMicros : a.order < b.order;
        });
    }
    bool contains(quint64 id) const
    {
        return std::any_of(timers.begin(), timers.end(), [id](const Timer &timer) { return timer.id == id; });
    }
    void remove(quint64 id)
    {
        std::erase_if(timers, [id](const Timer &timer) { return timer.id == id; });
    }
};

class FakeClock::TimerControl : public ClockTimer::Control {
public:
    TimerControl(std::weak_ptr<State> state, quint64 id)
        : m_state(std::move(state))
        , m_id(id)
    {
    }
    void cancel() override
    {
        // Harmless after the timer has fired, after an earlier cancel or after the clock is gone.
        if (const std::shared_ptr<State> state = m_state.lock())
            state->remove(m_id);
    }
    bool isActive() const override
    {
        const std::shared_ptr<State> state = m_state.lock();
        // A one-shot timer is erased before its callback runs, so it is already inactive there; a
        // periodic one still counts as active.
        return state && state->contains(m_id);
    }

private:
    std::weak_ptr<State> m_state;
    quint64 m_id;
};

FakeClock::FakeClock(qint64 startUtcMs)
    : m_state(std::make_shared<State>())
{
    m_state->wallOffsetMicros = startUtcMs * 1000;
}

FakeClock::~FakeClock() = default;

qint64 FakeClock::nowUtcMicros() const
{
    return m_state->steadyMicros + m_state->wallOffsetMicros;
}

qint64 FakeClock::steadyMicros() const
{
    return m_state->steadyMicros;
}

void FakeClock::setNowUtcMs(qint64 utcMs)
{
    // With 5 s of steady time gone, setting 12 s stores an offset of 7 s, and nowUtcMicros() adds
    // up to 12 s again.
    m_state->wallOffsetMicros = utcMs * 1000 - m_state->steadyMicros;
}

void FakeClock::advance(std::chrono::microseconds duration)
{
    const qint64 target = m_state->steadyMicros + std::max<qint64>(duration.count(), 0);
    // Work already posted gets to start its timers first, so they count from the present time and
    // can fire within this advance.
    runQueuedEvents();
    for (;;) {
        const auto next = m_state->earliest();
        if (next == m_state->timers.end() || next->dueMicros > target)
            break;
        m_state->steadyMicros = std::max(m_state->steadyMicros, next->dueMicros);
        // Advancing 10 ms over a 3 ms periodic timer stops here at 3, 6 and 9; the clock then ends
        // at 10, with the next firing due at 12.
        fireDueTimers();
    }
    m_state->steadyMicros = target;
}

bool FakeClock::advanceToNextTimer()
{
    // Queued events are not run first, unlike in advance(), so a timer that posted work has yet to
    // start is not seen.
    const auto next = m_state->earliest();
    if (next == m_state->timers.end())
        return false;
    m_state->steadyMicros = std::max(m_state->steadyMicros, next->dueMicros);
    fireDueTimers();
    return true;
}

void FakeClock::runOut(int maxSteps)
{
    // A step is one due time, not one callback: three timers due together use up a single step.
    for (int step = 0; step < maxSteps && advanceToNextTimer(); ++step) { }
}

void FakeClock::fireDueTimers()
{
    // Callbacks may start, cancel or drop timers (their own included), so look the queue up afresh each time.
    for (;;) {
        const auto next = m_state->earliest();
        if (next == m_state->timers.end() || next->dueMicros > m_state->steadyMicros)
            return;
        // Holds the function alive during the call, since the timer may be erased below or
        // cancelled by its own callback.
        const std::shared_ptr<std::function<void()>> onFire = next->onFire;
        if (next->periodic) {
            // Rescheduled before the callback, so the callback can cancel it, and from the old due
            // time, so the period does not drift. The fresh order puts it behind timers already
            // waiting for the same instant.
            next->dueMicros += next->intervalMicros;
            next->order = m_state->nextOrder++;
        } else {
            m_state->timers.erase(next);
        }
        (*onFire)();
        runQueuedEvents();
    }
}

int FakeClock::pendingTimerCount() const
{
    return int(m_state->timers.size());
}

std::optional<std::chrono::microseconds> FakeClock::timeToNextTimer() const
{
    const auto next = m_state->earliest();
    if (next == m_state->timers.end())
        return std::nullopt;
    return std::chrono::microseconds(std::max<qint64>(next->dueMicros - m_state->steadyMicros, 0));
}

std::unique_ptr<ClockTimer::Control> FakeClock::startTimer(
    std::chrono::milliseconds interval, TimerKind kind, std::function<void()> onFire)
{
    const bool periodic = kind == TimerKind::Periodic;
    // A periodic interval of 0 would stay due at the same instant and keep fireDueTimers()
    // looping, so it becomes 1 ms. A one-shot may be 0, but still waits for the clock to be
    // advanced, if only by 0.
    const qint64 intervalMicros = std::max<qint64>(interval.count(), periodic ? 1 : 0) * 1000;
    const quint64 id = m_state->nextId++;
    m_state->timers.push_back({id, m_state->steadyMicros + intervalMicros, m_state->nextOrder++, intervalMicros,
        periodic, std::make_shared<std::function<void()>>(std::move(onFire))});
    return std::make_unique<TimerControl>(m_state, id);
}
