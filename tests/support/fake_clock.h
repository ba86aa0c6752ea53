#pragma once

#include "app/utils/async/clock.h"

#include <chrono>
#include <memory>
#include <optional>

// A clock that tests move by hand: time stands still until advance() (or runTask) moves it, and every timer due
// on the way fires at its own due time, in due order (ties in the order they were started), with queued events
// run after each. A chain of waits from 1 s to 900 s therefore runs instantly and in order.
class FakeClock : public Clock {
public:
    static constexpr qint64 kDefaultStartUtcMs = 1735689600000; // 2025-01-01T00:00:00Z

    explicit FakeClock(qint64 startUtcMs = kDefaultStartUtcMs);
    ~FakeClock() override;

    qint64 nowUtcMicros() const override;
    qint64 steadyMicros() const override;

    // Moves time forward, firing the timers that fall due on the way; advance(0ms) just runs queued events.
    void advance(std::chrono::microseconds duration);
    // Moves to the earliest pending timer and fires every timer due then; false when no timer is pending.
    bool advanceToNextTimer();
    // Lets time run on until no timer is pending (a periodic one stops it after `maxSteps` firings): for a test's
    // end, so that work it left under way finishes as it would after its owner closed instead of staying parked.
    void runOut(int maxSteps = 100);
    // Sets the wall clock, as a user changing the system time would; timers and the steady time stay.
    void setNowUtcMs(qint64 utcMs);

    int pendingTimerCount() const;
    std::optional<std::chrono::microseconds> timeToNextTimer() const;

protected:
    std::unique_ptr<ClockTimer::Control> startTimer(
        std::chrono::milliseconds interval, TimerKind kind, std::function<void()> onFire) override;

private:
    struct State;
    class TimerControl;

    void fireDueTimers();

    std::shared_ptr<State> m_state;
};
