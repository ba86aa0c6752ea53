#include "app/utils/async/cancellation.h"

#include <QtGlobal>
#include <map>

struct CancellationToken::State {
    bool cancelled = false;
    quint64 nextId = 0;
    std::map<quint64, std::function<void()>> callbacks;
};

CancellationToken::CancellationToken()
    : m_state(std::make_shared<State>())
{
}

void CancellationToken::cancel()
{
    if (m_state->cancelled)
        return;
    // Held here: a callback may destroy the token this was called on.
    const std::shared_ptr<State> state = m_state;
    state->cancelled = true;
    // One at a time, each taken out before it runs: a callback may drop its own subscription or a later one,
    // and a dropped one must not run.
    while (!state->callbacks.empty()) {
        auto next = state->callbacks.extract(state->callbacks.begin());
        next.mapped()();
    }
}

bool CancellationToken::isCancelled() const
{
    return m_state->cancelled;
}

void CancellationToken::throwIfCancelled() const
{
    if (m_state->cancelled)
        throw OperationCancelled();
}

bool CancellationToken::hasListeners() const
{
    return !m_state->callbacks.empty();
}

Subscription CancellationToken::onCancel(std::function<void()> callback) const
{
    if (m_state->cancelled) {
        callback();
        return {};
    }
    const quint64 id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    return Subscription([weak = std::weak_ptr<State>(m_state), id] {
        if (const std::shared_ptr<State> state = weak.lock())
            state->callbacks.erase(id);
    });
}
