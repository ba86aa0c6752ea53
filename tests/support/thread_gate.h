#pragma once

#include <QCoreApplication>
#include <condition_variable>
#include <mutex>

// Holds a worker thread at a point until the test lets it go, and tells the test when the worker got there.
class ThreadGate {
public:
    void enter()
    {
        std::unique_lock guard(m_lock);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(guard, [&] { return m_open; });
    }
    void waitUntilEntered()
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return m_entered; });
    }
    bool hasEntered()
    {
        const std::lock_guard guard(m_lock);
        return m_entered;
    }
    // Runs the main thread's events (the call reaching its handler) until the worker is at the gate.
    void processEventsUntilEntered()
    {
        while (!hasEntered())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    void open()
    {
        const std::lock_guard guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};
