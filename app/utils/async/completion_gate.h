#pragma once

#include <coroutine>
#include <utility>
#include <vector>

// A one-time signal that any number of coroutines wait for: the end of a queued step, which the steps behind it
// and the readers of its result wait on. Opening it resumes the waiters in the order they came; a gate already
// open lets a waiter through at once. Used on one thread.
class CompletionGate {
public:
    // Trivially destructible on purpose: g++ 12 may destroy an awaiter temporary twice.
    struct Wait {
        CompletionGate *gate;
        bool await_ready() const noexcept { return gate->m_open; }
        void await_suspend(std::coroutine_handle<> caller) { gate->m_waiting.push_back(caller); }
        void await_resume() const noexcept { }
    };

    bool isOpen() const { return m_open; }
    Wait wait() { return Wait {this}; }

    void open()
    {
        m_open = true;
        // A resumed waiter may drop the last owner of this gate: nothing of it is touched after the first resume.
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(m_waiting, {});
        for (const std::coroutine_handle<> caller : waiting)
            caller.resume();
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};
