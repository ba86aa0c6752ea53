#pragma once

#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

class Clock;
class OneShotSignal;

// Clock pauses of one owner that all end together when the owner is disposed, so that none of its waits stays
// parked on the clock after it. A pause that ended early does not say so: the waiter checks its owner. One thread.
class DisposablePauses {
public:
    explicit DisposablePauses(Clock &clock);
    ~DisposablePauses();
    DisposablePauses(const DisposablePauses &) = delete;
    DisposablePauses &operator=(const DisposablePauses &) = delete;

    // Waits `duration` on the clock, or until endAll(); after endAll() it ends at once.
    QCoro::Task<> pause(std::chrono::milliseconds duration);
    // Ends every pending pause, resuming its waiter inside this call.
    void endAll();

private:
    struct State {
        bool ended = false;
        std::vector<std::shared_ptr<OneShotSignal>> pending;
    };

    Clock &m_clock;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
