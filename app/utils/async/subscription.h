/*
 * Wraps one cancel callback that runs at most once; an empty one means nothing is left to remove.
 */
#pragma once

#include <functional>
#include <utility>

// Keeps a listener registered while it lives: destroying or cancelling it removes the listener. Move-only.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    {
    }
    // A moved-from std::function is left unspecified, so the exchange empties the source;
    // otherwise both handles could run the callback.
    Subscription(Subscription &&other) noexcept
        : m_cancel(std::exchange(other.m_cancel, nullptr))
    {
    }
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        // Emptied before the call, so a callback that re-enters cancel() finds nothing to run.
        if (auto cancelNow = std::exchange(m_cancel, nullptr))
            cancelNow();
    }
    bool isActive() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};
