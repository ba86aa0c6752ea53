/*
 * Holds the process-wide reduce-motion flag and works out its starting value from the environment
 * or the desktop portal. Reading the platform only returns the answer; the caller has to store it
 * with setEnabled.
 */
#include "app/platform/desktop/reduce_motion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace {

bool g_reduceMotion = false;

// A portal that hangs must not hold the start-up for long.
constexpr int kPortalTimeoutMs = 400;

} // namespace

bool ReduceMotion::isEnabled()
{
    return g_reduceMotion;
}

void ReduceMotion::setEnabled(bool enabled)
{
    g_reduceMotion = enabled;
}

std::optional<bool> ReduceMotion::animationsEnabledFromPortal(const QVariant &value)
{
    QVariant inner = value;
    // Read wraps the setting in a variant inside a variant; ReadOne in one.
    for (int depth = 0; depth < 3 && inner.canConvert<QDBusVariant>() && inner.metaType().id() != QMetaType::Bool;
         ++depth)
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    // Only a real boolean counts; a number or string is not converted, and gives no answer.
    if (inner.metaType().id() != QMetaType::Bool)
        return std::nullopt;
    return inner.toBool();
}

bool ReduceMotion::readFromPlatform()
{
    const QString forced = qEnvironmentVariable("ZELMORA_REDUCE_MOTION");
    // The override wins before the bus is touched: "0" means off, any other non-empty value means
    // on.
    if (!forced.isEmpty())
        return forced != QLatin1String("0");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // The setting has the opposite sense: animations false gives true here. An empty optional does
    // not equal false, so an unreadable answer leaves motion on.
    return animationsEnabledFromPortal(reply.arguments().constFirst()) == false;
}
