/*
 * Gives each started tick its own thread, which sleeps on a condition variable until the next
 * deadline or a stop. The map finds a ticker by its handle, and the thread's lambda holds a second
 * reference, so the lock and flag outlive the map entry. The ticker's lock is released while the
 * tick runs.
 */
#include "engine/audio/thread_tick_source.h"

#include <condition_variable>
#include <thread>
#include <vector>

struct ThreadTickSource::Ticker {
    std::mutex lock;
    std::condition_variable wake;
    bool stopped = false;
    std::thread thread;
};

ThreadTickSource::~ThreadTickSource()
{
    // Handles are copied first because stop takes m_lock itself and erases from the map.
    std::vector<Handle> handles;
    {
        const std::lock_guard guard(m_lock);
        for (const auto &entry : m_tickers)
            handles.push_back(entry.first);
    }
    for (const Handle handle : handles)
        stop(handle);
}

TickSource::Handle ThreadTickSource::start(
    std::chrono::milliseconds interval, FirstTick first, std::function<void()> tick)
{
    auto ticker = std::make_shared<Ticker>();
    ticker->thread = std::thread([ticker, interval, first, tick = std::move(tick)] {
        auto next
            = std::chrono::steady_clock::now() + (first == FirstTick::AtOnce ? std::chrono::milliseconds(0) : interval);
        std::unique_lock guard(ticker->lock);
        for (;;) {
            if (ticker->wake.wait_until(guard, next, [&] { return ticker->stopped; }))
                return;
            guard.unlock();
            tick();
            guard.lock();
            // Counts from the previous deadline, not from now: at 100 ms, a tick running from 100
            // to 250 is followed at once by the one due at 200.
            next += interval;
        }
    });
    const std::lock_guard guard(m_lock);
    const Handle handle = m_next++;
    m_tickers.emplace(handle, std::move(ticker));
    return handle;
}

void ThreadTickSource::stop(Handle handle)
{
    std::shared_ptr<Ticker> ticker;
    {
        const std::lock_guard guard(m_lock);
        const auto found = m_tickers.find(handle);
        if (found == m_tickers.end())
            return;
        ticker = found->second;
        m_tickers.erase(found);
    }
    {
        const std::lock_guard guard(ticker->lock);
        ticker->stopped = true;
    }
    ticker->wake.notify_all();
    // A thread cannot join itself. The join is made without m_lock, so a tick still running can
    // call start or stop.
    if (ticker->thread.get_id() == std::this_thread::get_id())
        ticker->thread.detach(); // stopped from its own tick
    else
        ticker->thread.join();
}
