/*
 * Plays the desktop's notification service over D-Bus: Notify and CloseNotification keep the list
 * of open notifications and log each request, while signals report closes and clicks back to the
 * client.
 */
#include "tests/support/test_notification_server.h"

namespace {

const QString kName = QStringLiteral("org.freedesktop.Notifications");
const QString kObjectPath = QStringLiteral("/org/freedesktop/Notifications");
// The reason code of a close asked for by CloseNotification.
constexpr uint kClosedByCall = 3;

} // namespace

TestNotificationServer::TestNotificationServer(QDBusConnection connection)
    : m_connection(std::move(connection))
{
    // The object goes first, so whoever sees the name appear finds it ready; if that fails, the
    // name is not claimed.
    m_registered = m_connection.registerObject(
                       kObjectPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && m_connection.registerService(kName);
}

TestNotificationServer::~TestNotificationServer()
{
    m_connection.unregisterService(kName);
    m_connection.unregisterObject(kObjectPath);
}

uint TestNotificationServer::Notify(const QString &appName, uint replacesId, const QString & /*appIcon*/,
    const QString &summary, const QString &body, const QStringList &actions, const QVariantMap & /*hints*/,
    int /*expireTimeout*/)
{
    // Only a notification still open can be replaced. After ids 1 and 2, replacing 1 keeps 1; once
    // 1 is closed, the same request gets 3.
    const uint id = replacesId != 0 && open.contains(replacesId) ? replacesId : m_nextId++;
    received.append({id, appName, replacesId, summary, body, actions});
    if (!open.contains(id))
        open.append(id);
    return id;
}

void TestNotificationServer::CloseNotification(uint id)
{
    closed.append(id);
    // An unknown or already closed id is logged above but sends no signal.
    if (open.removeAll(id) > 0)
        emit NotificationClosed(id, kClosedByCall);
}

QStringList TestNotificationServer::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

// Qt returns the reference parameters as further values of the reply, after the name.
QString TestNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("Zelmora tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("test-notifications");
}

void TestNotificationServer::invokeAction(uint id, const QString &actionKey)
{
    emit ActionInvoked(id, actionKey);
}
