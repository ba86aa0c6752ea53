/*
 * Each switch has its own gate, which its waiters share.
 */
#include "app/services/speech_models/model_switch.h"

#include "app/utils/async/completion_gate.h"

#include <utility>

void ModelSwitch::begin()
{
    m_running = std::make_shared<CompletionGate>();
}

void ModelSwitch::end()
{
    // Cleared before opening, so that a waiter resumed at once finds no switch running.
    if (const std::shared_ptr<CompletionGate> running = std::exchange(m_running, nullptr))
        running->open();
}

QCoro::Task<> ModelSwitch::waitForEnd()
{
    while (m_running) {
        const std::shared_ptr<CompletionGate> running = m_running;
        co_await running->wait();
    }
}
