#pragma once

#include "app/utils/async/clock.h"

// The real clock: the system's wall and monotonic time, and Qt timers on the calling thread's event loop.
class SystemClock : public Clock {
public:
    qint64 nowUtcMicros() const override;
    qint64 steadyMicros() const override;

protected:
    std::unique_ptr<ClockTimer::Control> startTimer(
        std::chrono::milliseconds interval, TimerKind kind, std::function<void()> onFire) override;
};
