#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <vector>

// Runs one operation at a time: callers that arrive while it runs share its result (or its exception) instead of
// starting another, and the first call after it ends starts a new run. The token refresh is the typical user:
//     QCoro::Task<QString> refresh() { return m_refresh.run([this] { return refreshOnce(); }); }
// The start function is a plain function returning the task, not a coroutine lambda (it must not outlive its
// object). Used on one thread; T must be copyable (every caller gets its own copy).
template<typename T = void>
class SingleFlight {
public:
    SingleFlight()
        : m_state(std::make_shared<State>())
    {
    }

    // Joins the running operation, or starts start() when none runs.
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> start)
    {
        std::shared_ptr<Flight> flight = m_state->current;
        if (!flight) {
            flight = std::make_shared<Flight>();
            m_state->current = flight;
            drive(m_state, flight, std::move(start));
        }
        co_await Join {flight.get()};
        if (flight->error)
            std::rethrow_exception(flight->error);
        if constexpr (!std::is_void_v<T>)
            co_return T(*flight->value);
    }

    bool isRunning() const { return m_state->current != nullptr; }

private:
    struct Flight {
        bool done = false;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiting;
    };
    struct State {
        std::shared_ptr<Flight> current;
    };
    // Trivially destructible on purpose: g++ 12 may destroy an awaiter temporary twice.
    struct Join {
        Flight *flight;
        bool await_ready() const noexcept { return flight->done; }
        void await_suspend(std::coroutine_handle<> caller) { flight->waiting.push_back(caller); }
        void await_resume() const noexcept { }
    };

    // Owns the run: records its outcome, frees the slot for the next run, then wakes the callers. Holding the
    // state by shared pointer lets a run finish safely after its SingleFlight is gone.
    static QCoro::Task<> drive(
        std::shared_ptr<State> state, std::shared_ptr<Flight> flight, std::function<QCoro::Task<T>()> start)
    {
        try {
            if constexpr (std::is_void_v<T>)
                co_await start();
            else
                flight->value.emplace(co_await start());
        } catch (...) {
            flight->error = std::current_exception();
        }
        flight->done = true;
        if (state->current == flight)
            state->current = nullptr;
        const std::vector<std::coroutine_handle<>> waiting = std::move(flight->waiting);
        for (const std::coroutine_handle<> caller : waiting)
            caller.resume();
    }

    std::shared_ptr<State> m_state;
};
