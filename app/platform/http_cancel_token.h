#pragma once

#include <functional>
#include <memory>

// A handle the caller trips to abort a request in flight. Copies share one state, so the caller keeps a copy
// and hands another to the request. A default token is never cancelled unless someone calls cancel() on it.
class HttpCancelToken {
public:
    using Callback = std::function<void()>;

    HttpCancelToken();

    void cancel() const;
    bool isCancelled() const;

    // Runs the callback once on cancel(), on the cancelling thread; at once when already cancelled.
    // The returned id removes it again.
    int subscribe(Callback callback) const;
    void unsubscribe(int id) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
