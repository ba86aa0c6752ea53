#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

// Starts every task at once and gives the first value one of them yields, or none once all have ended without
// one; a task that throws counts as one without a value. Tasks still running when the race is decided run on and
// their results are dropped: the caller ends them by cancelling what they wait on. Starting stops early when a
// task decides the race before the later ones start. Used on one thread.
template<typename T>
QCoro::Task<std::optional<T>> firstResult(std::vector<std::function<QCoro::Task<std::optional<T>>()>> starts);

namespace first_result_detail {

template<typename T>
struct Race {
    size_t running = 0;
    bool decided = false;
    std::optional<T> value;
    std::coroutine_handle<> waiter;
};

// Trivially destructible on purpose: g++ 12 may destroy an awaiter temporary twice.
template<typename T>
struct Decision {
    Race<T> *race;
    bool await_ready() const noexcept { return race->decided; }
    void await_suspend(std::coroutine_handle<> caller) { race->waiter = caller; }
    void await_resume() const noexcept { }
};

// Owns one entrant; holding the race by shared pointer lets it end safely after the caller has moved on.
template<typename T>
QCoro::Task<> runEntrant(std::shared_ptr<Race<T>> race, std::function<QCoro::Task<std::optional<T>>()> start)
{
    std::optional<T> value;
    try {
        QCoro::Task<std::optional<T>> task = start();
        value = co_await std::move(task);
    } catch (...) {
        value.reset();
    }
    --race->running;
    if (race->decided || (!value && race->running > 0))
        co_return;
    race->decided = true;
    race->value = std::move(value);
    if (const std::coroutine_handle<> waiter = std::exchange(race->waiter, {}))
        waiter.resume();
}

} // namespace first_result_detail

template<typename T>
QCoro::Task<std::optional<T>> firstResult(std::vector<std::function<QCoro::Task<std::optional<T>>()>> starts)
{
    auto race = std::make_shared<first_result_detail::Race<T>>();
    race->running = starts.size();
    race->decided = starts.empty();
    for (std::function<QCoro::Task<std::optional<T>>()> &start : starts) {
        if (race->decided)
            break;
        first_result_detail::runEntrant<T>(race, std::move(start));
    }
    co_await first_result_detail::Decision<T> {race.get()};
    std::optional<T> value = race->value;
    co_return value;
}
