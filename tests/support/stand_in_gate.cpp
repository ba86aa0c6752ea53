#include "tests/support/stand_in_gate.h"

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

bool StandInGate::wait(const std::function<bool()> &giveUp)
{
    std::unique_lock lock(m_mutex);
    m_reached = true;
    // Wakes now and then to notice a closed client or a stopping server.
    while (!m_open) {
        if (giveUp())
            return false;
        m_opened.wait_for(lock, std::chrono::milliseconds(10));
    }
    return true;
}
