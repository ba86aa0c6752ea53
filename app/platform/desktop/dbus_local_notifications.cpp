/*
 * Turns show, schedule and cancel requests into awaited D-Bus calls to the notification server,
 * and the server's signals into calls of the tap handler. Two maps carry the state: one leads from
 * the caller's identifier to the server's, the other from the server's to the payload. A show
 * fills both once the reply is in, a tap looks the payload up, and a cancel or a close signal
 * clears both. Taps arrive only after initialize has stored the handler and subscribed.
 */
#include "app/platform/desktop/dbus_local_notifications.h"

#include "app/utils/async/clock.h"
#include "app/utils/async/one_shot_signal.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDebug>
#include <QPointer>
#include <memory>

namespace {

// The server decides how long a notification stays.
constexpr int kServerDefaultTimeout = -1;

} // namespace

DbusLocalNotifications::DbusLocalNotifications(QDBusConnection connection, Clock &clock, QString appName)
    : m_connection(std::move(connection))
    , m_clock(clock)
    , m_appName(std::move(appName))
{
}

DbusLocalNotifications::~DbusLocalNotifications() = default;

QCoro::Task<> DbusLocalNotifications::initialize(TapHandler onTap)
{
    m_onTap = std::move(onTap);
    // The flag turns true only when both connections succeed, so a later call tries again after a
    // failure; once it is set, a repeated call just swaps the handler.
    if (!m_subscribed && m_connection.isConnected()) {
        m_subscribed = m_connection.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                           SLOT(onActionInvoked(uint, QString)))
            && m_connection.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
    }
    co_return;
}

QCoro::Task<std::optional<QString>> DbusLocalNotifications::launchPayload()
{
    // A desktop notification cannot start the program.
    co_return std::nullopt;
}

QCoro::Task<bool> DbusLocalNotifications::requestPermission()
{
    // The desktop asks nobody: notifications can be shown whenever a server owns the name.
    if (!m_connection.isConnected() || !m_connection.interface())
        co_return false;
    const QDBusReply<bool> registered = m_connection.interface()->isServiceRegistered(kService);
    co_return registered.isValid() && registered.value();
}

QCoro::Task<QDBusMessage> DbusLocalNotifications::call(QString method, QList<QVariant> arguments)
{
    if (!m_connection.isConnected())
        throw Error("no session bus");
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(message), this);
    // The watcher goes with this client: its end, like the reply, ends the wait, so none is left parked.
    const auto ended = std::make_shared<OneShotSignal>();
    // Both flags are shared with the handlers because destroyed also fires after a normal reply,
    // through deleteLater, when this coroutine may already have ended.
    const auto gone = std::make_shared<bool>(false);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [ended] { ended->complete(); });
    QObject::connect(watcher, &QObject::destroyed, [ended, gone] {
        *gone = true;
        ended->complete();
    });
    if (!watcher->isFinished())
        co_await ended->wait();
    // Must come before any use of the watcher: once destroyed has fired, the pointer dangles.
    if (*gone)
        throw Error("the notification client is gone");
    const QDBusMessage reply = watcher->reply();
    watcher->deleteLater();
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw Error((reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString());
    co_return reply;
}

QCoro::Task<> DbusLocalNotifications::show(int id, QString title, QString body, QString payload)
{
    // The client may be destroyed while the reply is awaited, so members are touched afterwards
    // only if this pointer still holds.
    const QPointer<DbusLocalNotifications> self = this;
    // Zero asks the server for a new notification. If identifier 7 was last shown as 42, 42 is
    // sent and that one is replaced.
    const uint replaces = m_serverIds.value(id, 0);
    // Notify takes its arguments by position and type: name, replaced identifier, icon, title,
    // body, actions, hints, timeout. Actions are a flat list of key and label pairs.
    const QList<QVariant> arguments {m_appName, replaces, QString(), title, body, QStringList {kDefaultAction, title},
        QVariantMap(), kServerDefaultTimeout};
    QCoro::Task<QDBusMessage> calling = call(QStringLiteral("Notify"), arguments);
    const QDBusMessage reply = co_await std::move(calling);
    if (!self)
        co_return;
    const uint serverId = reply.arguments().value(0).toUInt();
    if (serverId == 0)
        throw Error("the notification server gave no identifier");
    // The server may answer with a new number, say 43 for 42; the payload under 42 would then have
    // no owner.
    if (replaces != 0 && replaces != serverId)
        m_payloads.remove(replaces);
    m_serverIds.insert(id, serverId);
    m_payloads.insert(serverId, payload);
}

QCoro::Task<> DbusLocalNotifications::showScheduled(int id, QString title, QString body, QString payload)
{
    // Nobody awaits this coroutine when the timer starts it, so a failure is logged here or it
    // would go unnoticed.
    try {
        QCoro::Task<> showing = show(id, std::move(title), std::move(body), std::move(payload));
        co_await std::move(showing);
    } catch (const std::exception &error) {
        qWarning().noquote() << "A scheduled notification could not be shown:" << error.what();
    }
}

QCoro::Task<> DbusLocalNotifications::schedule(int id, QString title, QString body, QDateTime atUtc, QString payload)
{
    // A time already past gives a delay of zero: due at 9000 with the clock at 10000 makes -1000,
    // raised to 0.
    const qint64 delayMs = std::max<qint64>(0, atUtc.toMSecsSinceEpoch() - m_clock.nowUtcMs());
    m_scheduled[id] = m_clock.singleShot(std::chrono::milliseconds(delayMs),
        [this, id, title = std::move(title), body = std::move(body), payload = std::move(payload)] {
            showScheduled(id, title, body, payload); // runs on by itself and catches what it throws
        });
    co_return;
}

QCoro::Task<> DbusLocalNotifications::cancel(int id)
{
    // Done before the lookup, since a notification still waiting for its time has no server
    // identifier and returns early below.
    m_scheduled.erase(id);
    const auto it = m_serverIds.constFind(id);
    if (it == m_serverIds.constEnd())
        co_return;
    // Copied before the erase invalidates the iterator. Both maps are cleared before the call, so
    // they stay consistent even if it throws.
    const uint serverId = *it;
    m_serverIds.erase(it);
    m_payloads.remove(serverId);
    QCoro::Task<QDBusMessage> calling = call(QStringLiteral("CloseNotification"), {serverId});
    co_await std::move(calling);
}

void DbusLocalNotifications::onActionInvoked(uint serverId, const QString &actionKey)
{
    // Identifiers that are not in the map, such as those of other programs' notifications, are
    // ignored.
    const auto it = m_payloads.constFind(serverId);
    if (actionKey != kDefaultAction || it == m_payloads.constEnd() || !m_onTap)
        return;
    m_onTap(*it);
}

void DbusLocalNotifications::onNotificationClosed(uint serverId, uint /*reason*/)
{
    // The server sends ActionInvoked before it closes a notification, so nothing is lost here.
    m_payloads.remove(serverId);
    // The map is keyed by the caller's identifier, so the server's has to be searched for; the
    // loop stops at the erase because the iterator is no longer valid.
    for (auto it = m_serverIds.begin(); it != m_serverIds.end(); ++it) {
        if (*it == serverId) {
            m_serverIds.erase(it);
            break;
        }
    }
}
