/*
 * Copies of a token share one cancelled flag and one table of callbacks behind a mutex; cancel()
 * empties the table and runs what it held, and later subscribers run at once.
 */
#include "app/platform/http_cancel_token.h"

#include <map>
#include <mutex>

struct HttpCancelToken::State {
    std::mutex mutex;
    bool cancelled = false;
    int nextId = 1;
    std::map<int, Callback> callbacks;
};

HttpCancelToken::HttpCancelToken()
    : m_state(std::make_shared<State>())
{
}

void HttpCancelToken::cancel() const
{
    std::map<int, Callback> callbacks;
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        // Once taken out here a callback will run, even if unsubscribe() is called for it before
        // its turn.
        callbacks.swap(m_state->callbacks);
    }
    // Called outside the lock: a callback may unsubscribe or look at the token.
    for (auto &[id, callback] : callbacks)
        callback();
}

bool HttpCancelToken::isCancelled() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

int HttpCancelToken::subscribe(Callback callback) const
{
    {
        const std::lock_guard lock(m_state->mutex);
        if (!m_state->cancelled) {
            const int id = m_state->nextId++;
            m_state->callbacks.emplace(id, std::move(callback));
            return id;
        }
    }
    callback();
    // Real ids start at 1, so passing 0 to unsubscribe() removes nothing.
    return 0;
}

void HttpCancelToken::unsubscribe(int id) const
{
    const std::lock_guard lock(m_state->mutex);
    m_state->callbacks.erase(id);
}
