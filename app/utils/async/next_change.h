#pragma once

#include "app/utils/async/completion_gate.h"

#include <memory>
#include <qcoro/qcorotask.h>

// Lets coroutines wait for an object's next change: each fire() wakes everyone waiting and starts a new round.
// Used on one thread.
class NextChange {
public:
    QCoro::Task<> wait()
    {
        const std::shared_ptr<CompletionGate> gate = m_gate; // a fire() during the wait replaces the member
        co_await gate->wait();
    }

    void fire() { std::exchange(m_gate, std::make_shared<CompletionGate>())->open(); }

private:
    std::shared_ptr<CompletionGate> m_gate = std::make_shared<CompletionGate>();
};
