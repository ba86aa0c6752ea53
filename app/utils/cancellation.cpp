/*
 * Keeps a one-way cancelled flag and its callbacks in shared state. cancel runs the callbacks in
 * order of registration, since the map is sorted by a rising id; onCancel on a cancelled token
 * runs its callback at once.
 */
#include "app/utils/cancellation.h"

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
    // Set before the callbacks run, so a nested cancel returns immediately.
    m_state->cancelled = true;
    // A callback may drop its own or another subscription: take them out before running any.
    std::map<quint64, std::function<void()>> callbacks = std::exchange(m_state->callbacks, {});
    for (auto &[id, callback] : callbacks)
        callback();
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

Subscription CancellationToken::onCancel(std::function<void()> callback) const
{
    if (m_state->cancelled) {
        callback();
        return {};
    }
    const quint64 id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    // The weak pointer keeps a subscription from prolonging the state's life.
    return Subscription([weak = std::weak_ptr<State>(m_state), id] {
        if (const std::shared_ptr<State> state = weak.lock())
            state->callbacks.erase(id);
    });
}
