#pragma once

#include "app/utils/async/completion_gate.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

// Runs asynchronous steps one after another in the order they were added: a step starts once the step before it
// has ended, successfully or not. A step's value or exception goes to its own caller only, so one failed step
// never blocks the next. The start function is a plain function returning the step's task, called when the
// step's turn comes. Used on one thread; a chain may go while its steps still run.
class SerialChain {
public:
    SerialChain()
        : m_tail(std::make_shared<CompletionGate>())
    {
        m_tail->open();
    }

    template<typename T = void>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> step)
    {
        // Members are touched only before the first suspension.
        const std::shared_ptr<CompletionGate> previous = std::exchange(m_tail, std::make_shared<CompletionGate>());
        const std::shared_ptr<CompletionGate> mine = m_tail;
        co_await CompletionGate::Wait {previous.get()};
        std::exception_ptr failure;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
        try {
            if constexpr (std::is_void_v<T>)
                co_await step();
            else
                value.emplace(co_await step());
        } catch (...) {
            failure = std::current_exception(); // handed to this step's caller below
        }
        mine->open();
        if (failure)
            std::rethrow_exception(failure);
        if constexpr (!std::is_void_v<T>)
            co_return T(std::move(*value));
    }

    // True when every step added so far has ended.
    bool isIdle() const { return m_tail->isOpen(); }

private:
    std::shared_ptr<CompletionGate> m_tail;
};
