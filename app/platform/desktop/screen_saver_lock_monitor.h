#pragma once

#include "app/platform/desktop/session_lock_monitor.h"

#include <QDBusConnection>

// The Linux monitor: the screen saver's ActiveChanged signal on the session bus, under the freedesktop name and
// GNOME's own. Without a session bus it stays unlocked.
class ScreenSaverLockMonitor : public SessionLockMonitor {
    Q_OBJECT
public:
    explicit ScreenSaverLockMonitor(QDBusConnection bus, QObject *parent = nullptr);

    bool isLocked() const override { return m_locked; }

private slots:
    void activeChanged(bool active);

private:
    QDBusConnection m_bus;
    bool m_locked = false;
};
