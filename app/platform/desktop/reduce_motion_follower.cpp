/*
 * Subscribes to the portal's setting changes and passes the animation setting on to the
 * ReduceMotion flag. It only follows later changes, so the starting value has to be set
 * separately.
 */
#include "app/platform/desktop/reduce_motion_follower.h"

#include "app/platform/desktop/reduce_motion.h"

#include <QDBusConnection>
#include <QDBusVariant>

ReduceMotionFollower::ReduceMotionFollower(QObject *parent)
    : QObject(parent)
{
}

bool ReduceMotionFollower::listen(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    // The bus finds the slot's argument types by name: the variant's must be known before anything made one.
    qRegisterMetaType<QDBusVariant>();
    return bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void ReduceMotionFollower::settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The signal is sent for any portal setting, so all but the animation switch are dropped.
    if (group != QLatin1String("org.gnome.desktop.interface") || key != QLatin1String("enable-animations"))
        return;
    if (!qEnvironmentVariableIsEmpty("ZELMORA_REDUCE_MOTION"))
        return; // the override holds
    const std::optional<bool> animations = ReduceMotion::animationsEnabledFromPortal(QVariant::fromValue(value));
    // Animations switched off arrive as false and set the flag to true. A value without a boolean
    // leaves the flag as it was.
    if (animations)
        ReduceMotion::setEnabled(!*animations);
}
