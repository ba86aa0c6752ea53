#include "app/platform/desktop/screen_saver_lock_monitor.h"

namespace {

// Interfaces whose ActiveChanged(bool) tells that the screen is locked; any sender and any object path, since
// desktops publish it under several.
constexpr const char *kScreenSaverInterfaces[] = {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"};

} // namespace

ScreenSaverLockMonitor::ScreenSaverLockMonitor(QDBusConnection bus, QObject *parent)
    : SessionLockMonitor(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    for (const char *interface : kScreenSaverInterfaces) {
        m_bus.connect(QString(), QString(), QString::fromLatin1(interface), QStringLiteral("ActiveChanged"), this,
            SLOT(activeChanged(bool)));
    }
}

void ScreenSaverLockMonitor::activeChanged(bool active)
{
    if (active == m_locked)
        return; // both interfaces may tell the same change
    m_locked = active;
    emit lockedChanged(active);
}
