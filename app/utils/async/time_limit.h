#pragma once

#include "app/utils/async/clock.h"

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <utility>

// Thrown by withinTimeLimit when the limit passes first; a caller may throw it with its own sentence too.
class TimeLimitExceeded : public std::runtime_error {
public:
    explicit TimeLimitExceeded(const std::string &what = "time limit exceeded")
        : std::runtime_error(what)
    {
    }
};

// Awaits the task for at most `limit` on the clock: its value or failure, else TimeLimitExceeded. A task still
// running when the limit passes runs on and its result is dropped; the caller ends it by cancelling what it
// waits on. Used on one thread.
template<typename T>
QCoro::Task<T> withinTimeLimit(Clock &clock, std::chrono::milliseconds limit, QCoro::Task<T> task);

namespace time_limit_detail {

template<typename T>
struct Race {
    bool decided = false;
    bool timedOut = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    ClockTimer timer;

    void decide()
    {
        decided = true;
        timer.cancel();
        if (const std::coroutine_handle<> resumed = std::exchange(waiter, {}))
            resumed.resume();
    }
};

// Trivially destructible on purpose: g++ 12 may destroy an awaiter temporary twice.
template<typename T>
struct Decision {
    Race<T> *race;
    bool await_ready() const noexcept { return race->decided; }
    void await_suspend(std::coroutine_handle<> caller) { race->waiter = caller; }
    void await_resume() const noexcept { }
};

template<typename T>
QCoro::Task<> runTimed(std::shared_ptr<Race<T>> race, QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            race->value = true;
        } else {
            race->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        race->error = std::current_exception();
    }
    if (!race->decided)
        race->decide();
}

} // namespace time_limit_detail

template<typename T>
QCoro::Task<T> withinTimeLimit(Clock &clock, std::chrono::milliseconds limit, QCoro::Task<T> task)
{
    auto race = std::make_shared<time_limit_detail::Race<T>>();
    std::weak_ptr<time_limit_detail::Race<T>> weak = race;
    race->timer = clock.singleShot(limit, [weak] {
        if (const auto timed = weak.lock(); timed && !timed->decided) {
            timed->timedOut = true;
            timed->decide();
        }
    });
    time_limit_detail::runTimed<T>(race, std::move(task));
    co_await time_limit_detail::Decision<T> {race.get()};
    if (race->timedOut)
        throw TimeLimitExceeded();
    if (race->error)
        std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*race->value);
}
