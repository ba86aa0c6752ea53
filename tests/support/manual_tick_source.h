#pragma once

#include "engine/audio/tick_source.h"

#include <map>
#include <mutex>

// Ticks that the test fires by hand, on its own thread; a source started "at once" ticks inside start.
class ManualTickSource : public TickSource {
public:
    Handle start(std::chrono::milliseconds interval, FirstTick first, std::function<void()> tick) override;
    void stop(Handle handle) override;

    // Fires every running source of this interval once, times over.
    void fire(std::chrono::milliseconds interval, int times = 1);
    std::size_t running(std::chrono::milliseconds interval);

private:
    struct Ticker {
        std::chrono::milliseconds interval;
        std::function<void()> tick;
    };
    std::mutex m_lock;
    std::map<Handle, Ticker> m_tickers;
    Handle m_next = 1;
};
