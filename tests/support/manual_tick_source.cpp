/*
 * Keeps callbacks in a map by handle and runs them when a test calls fire. The lock guards the map
 * alone: callbacks run with it released, so a tick may call start or stop without a deadlock.
 */
#include "tests/support/manual_tick_source.h"

#include <vector>

TickSource::Handle ManualTickSource::start(
    std::chrono::milliseconds interval, FirstTick first, std::function<void()> tick)
{
    Handle handle = 0;
    {
        const std::lock_guard guard(m_lock);
        handle = m_next++;
        m_tickers.emplace(handle, Ticker {interval, tick});
    }
    // The ticker is registered by now, but the caller does not have its handle yet.
    if (first == FirstTick::AtOnce)
        tick();
    return handle;
}

void ManualTickSource::stop(Handle handle)
{
    const std::lock_guard guard(m_lock);
    m_tickers.erase(handle);
}

void ManualTickSource::fire(std::chrono::milliseconds interval, int times)
{
    for (int i = 0; i < times; ++i) {
        // Copied afresh each round, so a ticker stopped in one round is absent from the next.
        std::vector<std::function<void()>> ticks;
        {
            const std::lock_guard guard(m_lock);
            for (const auto &[handle, ticker] : m_tickers) {
                if (ticker.interval == interval)
                    ticks.push_back(ticker.tick);
            }
        }
        for (const auto &tick : ticks)
            tick();
    }
}

std::size_t ManualTickSource::running(std::chrono::milliseconds interval)
{
    const std::lock_guard guard(m_lock);
    std::size_t count = 0;
    for (const auto &[handle, ticker] : m_tickers)
        count += ticker.interval == interval;
    return count;
}
