/*
 * Blocks server threads in wait() until another thread calls open(), with one mutex guarding the
 * flags and the callback.
 */
#include "tools/stand_in/stand_in_gate.h"

#include <QMetaObject>
#include <QObject>

void StandInGate::open()
{
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_opened.notify_all();
}

bool StandInGate::isOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_open;
}

bool StandInGate::isReached() const
{
    const std::lock_guard lock(m_mutex);
    return m_reached;
}

void StandInGate::whenReached(QObject *context, std::function<void()> callback)
{
    const std::lock_guard lock(m_mutex);
    m_context = context;
    m_onReached = std::move(callback);
}

bool StandInGate::wait(const std::function<bool()> &giveUp)
{
    std::unique_lock lock(m_mutex);
    // Only the first arrival queues the callback, so it has to be set before then. Queueing also
    // keeps it from running under the held mutex.
    if (!m_reached && m_onReached)
        QMetaObject::invokeMethod(m_context, m_onReached, Qt::QueuedConnection);
    m_reached = true;
    // Wakes now and then to notice a closed client or a stopping server.
    while (!m_open) {
        // Runs with the mutex held, so giveUp must not call the gate's own methods.
        if (giveUp())
            return false;
        m_opened.wait_for(lock, std::chrono::milliseconds(10));
    }
    return true;
}
