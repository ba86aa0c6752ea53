#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// Repeating ticks for the recording level timer and the memory watch, injected so that tests fire them by hand.
class TickSource {
public:
    using Handle = std::uint64_t;
    enum class FirstTick { AtOnce, AfterInterval };

    virtual ~TickSource() = default;
    // Calls tick every interval, on a thread of the source's choosing, until stopped. AtOnce: the first call comes
    // right away (possibly inside start).
    virtual Handle start(std::chrono::milliseconds interval, FirstTick first, std::function<void()> tick) = 0;
    // Once it returns, the tick is not called again; a handle already stopped is ignored.
    virtual void stop(Handle handle) = 0;
};
