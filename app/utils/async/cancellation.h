#pragma once

#include "app/utils/async/operation_cancelled.h"
#include "app/utils/async/subscription.h"

#include <functional>
#include <memory>

// The cancellation flag a long operation checks after each wait. Copies share one flag: the owner keeps one and
// hands a copy to the operation. Used on one thread (the one running the event loop).
class CancellationToken {
public:
    CancellationToken();

    // Sets the flag and runs the registered callbacks once, in registration order.
    void cancel();
    bool isCancelled() const;
    // Throws OperationCancelled once cancelled; call it after every co_await.
    void throwIfCancelled() const;

    // True while a callback registered by onCancel waits for the cancellation.
    bool hasListeners() const;
    // Runs the callback when the token is cancelled (at once if it already is), while the subscription lives.
    [[nodiscard]] Subscription onCancel(std::function<void()> callback) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
