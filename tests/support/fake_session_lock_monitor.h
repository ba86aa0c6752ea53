#pragma once

#include "app/platform/desktop/session_lock_monitor.h"

// A session whose lock the test sets.
class FakeSessionLockMonitor : public SessionLockMonitor {
    Q_OBJECT
public:
    using SessionLockMonitor::SessionLockMonitor;

    bool isLocked() const override { return m_locked; }
    void setLocked(bool locked);

private:
    bool m_locked = false;
};
