/*
 * Each pause parks its coroutine on a one-shot signal that the clock timer or endAll() completes,
 * whichever comes first.
 */
#include "app/utils/async/disposable_pauses.h"

#include "app/utils/async/clock.h"
#include "app/utils/async/one_shot_signal.h"

#include <algorithm>
#include <utility>

DisposablePauses::DisposablePauses(Clock &clock)
    : m_clock(clock)
{
}

DisposablePauses::~DisposablePauses()
{
    endAll();
}

QCoro::Task<> DisposablePauses::pause(std::chrono::milliseconds duration)
{
    // The frame holds the state, not this object: a waiter resumed by endAll() may end its owner.
    const std::shared_ptr<State> state = m_state;
    if (state->ended)
        co_return;
    auto signal = std::make_shared<OneShotSignal>();
    state->pending.push_back(signal);
    const ClockTimer timer = m_clock.singleShot(duration, [signal] { signal->complete(); });
    co_await signal->wait();
    std::erase(state->pending, signal);
}

void DisposablePauses::endAll()
{
    // Set before any waiter resumes, so one that calls pause() again returns at once.
    m_state->ended = true;
    // Resumed waiters erase from pending, so the loop walks a detached list.
    for (const std::shared_ptr<OneShotSignal> &signal : std::exchange(m_state->pending, {}))
        signal->complete();
}
