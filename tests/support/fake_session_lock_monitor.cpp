/*
 * Stores the new lock state before announcing it; a repeated state emits nothing.
 */
#include "tests/support/fake_session_lock_monitor.h"

void FakeSessionLockMonitor::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    emit lockedChanged(locked);
}
