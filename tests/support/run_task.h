#pragma once

#include "app/utils/async/clock.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// How runTask treats work outside the event loop and the fake clock.
struct RunTaskOptions {
    // While this says real work is under way (a server thread answering, a worker busy), runTask waits for its
    // events instead of moving a fake clock ahead of it. Busy threads of the global pool always count.
    std::function<bool()> outsideWorkPending;
    // With nothing queued and no timer pending, how long (real time) to wait for an outside event before the task
    // is declared stuck. It costs only a failing test.
    std::chrono::milliseconds quietLimit = std::chrono::seconds(5);
    // Timer firings allowed before the task is declared stuck (a periodic timer alone never finishes a task).
    int maxTimerSteps = 1000000;
};

// Thrown by runTask when the task can never finish.
class TaskStuck : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace runtask_detail {

struct Progress {
    bool done = false;
    std::exception_ptr error;
};

// Runs queued events until the task is done; moves a FakeClock to its next timer whenever nothing else is ready.
void drive(Clock &clock, const Progress &progress, const RunTaskOptions &options);

template<typename T>
struct Outcome : Progress {
    std::optional<T> value;
};

template<>
struct Outcome<void> : Progress {
};

// The state is shared: should the test give up on a stuck task, a late resumption finds it still alive.
template<typename T>
QCoro::Task<> await(std::shared_ptr<Outcome<T>> outcome, QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            outcome->value.emplace(co_await task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

} // namespace runtask_detail

// Drives a task to completion and returns its value or rethrows what it threw: runs queued events, and when
// nothing else is ready moves a FakeClock to its next timer. Throws TaskStuck when the task can never finish.
// Not QCoro::waitFor: that runs on real time and hangs when the task throws.
template<typename T>
T runTask(Clock &clock, QCoro::Task<T> task, RunTaskOptions options = {})
{
    auto outcome = std::make_shared<runtask_detail::Outcome<T>>();
    QCoro::Task<> driver = runtask_detail::await<T>(outcome, std::move(task));
    runtask_detail::drive(clock, *outcome, options);
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Runs every event queued now and those they queue in turn (a broadcast stream's deliveries, for example),
// without moving any clock.
void runPendingEvents();
