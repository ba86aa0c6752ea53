#pragma once

#include "engine/audio/tick_source.h"

#include <map>
#include <memory>
#include <mutex>

// Ticks on a thread of their own per started source, timed by the steady clock.
class ThreadTickSource : public TickSource {
public:
    ThreadTickSource() = default;
    ~ThreadTickSource() override;

    Handle start(std::chrono::milliseconds interval, FirstTick first, std::function<void()> tick) override;
    void stop(Handle handle) override;

private:
    struct Ticker;
    std::mutex m_lock;
    std::map<Handle, std::shared_ptr<Ticker>> m_tickers;
    Handle m_next = 1;
};
