#pragma once

#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

// A latch completed at most once, optionally with an error that its waiters then throw: the end of a played
// clip, a free prefetch slot, a resume. Later completions are ignored; a waiter that comes after the completion
// goes through at once. Waiters keep the signal alive (hold it by shared pointer) while they wait. One thread.
class OneShotSignal {
public:
    // Trivially destructible on purpose: g++ 12 may destroy an awaiter temporary twice.
    struct Wait {
        OneShotSignal *signal;
        bool await_ready() const noexcept { return signal->m_completed; }
        void await_suspend(std::coroutine_handle<> caller) { signal->m_waiting.push_back(caller); }
        void await_resume() const
        {
            if (signal->m_error)
                std::rethrow_exception(signal->m_error);
        }
    };

    bool isCompleted() const { return m_completed; }
    Wait wait() { return Wait {this}; }

    void complete(std::exception_ptr error = nullptr)
    {
        if (m_completed)
            return;
        m_completed = true;
        m_error = std::move(error);
        // A resumed waiter may drop the last owner of this signal: nothing of it is touched after the first resume.
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(m_waiting, {});
        for (const std::coroutine_handle<> caller : waiting)
            caller.resume();
    }

private:
    bool m_completed = false;
    std::exception_ptr m_error;
    std::vector<std::coroutine_handle<>> m_waiting;
};
