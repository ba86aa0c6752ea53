#pragma once

#include "app/utils/async/clock_timer.h"

#include <QDateTime>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

class CancellationToken;

// The one source of "now" and of every wait, timer and delay, injected into whatever waits, so that tests own
// time (FakeClock) and a 900 s wait costs them nothing. Used on the thread that runs the event loop.
class Clock {
public:
    enum class TimerKind { SingleShot, Periodic };

    virtual ~Clock() = default;

    // Wall-clock time as UTC epoch microseconds.
    virtual qint64 nowUtcMicros() const = 0;
    // Monotonic microseconds from an arbitrary start, for measuring elapsed time; unaffected by clock changes.
    virtual qint64 steadyMicros() const = 0;

    qint64 nowUtcMs() const;
    QDateTime nowUtc() const;
    QDateTime nowLocal() const;

    // Calls onFire once after the delay; the callback runs from the event loop, never inside this call.
    [[nodiscard]] ClockTimer singleShot(std::chrono::milliseconds delay, std::function<void()> onFire);
    // Calls onTick every interval (the first tick one interval from now) until the handle is cancelled.
    [[nodiscard]] ClockTimer periodic(std::chrono::milliseconds interval, std::function<void()> onTick);

    // Completes after the duration; zero or less still waits for the next turn of the event loop.
    QCoro::Task<> delay(std::chrono::milliseconds duration);
    // As delay, but a cancelled token ends the wait early (on the next turn) and the wait then throws
    // OperationCancelled; a token already cancelled throws at once.
    QCoro::Task<> delay(std::chrono::milliseconds duration, CancellationToken cancellation);

protected:
    // Starts a timer; a non-positive interval fires on the next turn (a periodic one at least 1 ms apart).
    virtual std::unique_ptr<ClockTimer::Control> startTimer(
        std::chrono::milliseconds interval, TimerKind kind, std::function<void()> onFire)
        = 0;
};
