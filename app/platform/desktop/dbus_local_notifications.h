#pragma once

#include "app/platform/desktop/local_notifications.h"
#include "app/utils/async/clock_timer.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <map>

class Clock;
class QDBusMessage;

// Local notifications over the desktop's notification service (org.freedesktop.Notifications on the session
// bus). The server's identifier is kept per our identifier and passed as "replaces_id", so showing an identifier
// again replaces its notification; each carries a "default" action whose invocation hands the payload to the tap
// handler. Permission is granted while the service has an owner on the bus. Scheduled notifications are timers on
// the injected clock: they fire only while the program runs. There is no launch payload.
class DbusLocalNotifications final : public QObject, public LocalNotifications {
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kDefaultAction = QStringLiteral("default");

    DbusLocalNotifications(QDBusConnection connection, Clock &clock, QString appName = QStringLiteral("Zelmora"));
    ~DbusLocalNotifications() override;

    QCoro::Task<> initialize(TapHandler onTap) override;
    QCoro::Task<std::optional<QString>> launchPayload() override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<> show(int id, QString title, QString body, QString payload) override;
    QCoro::Task<> schedule(int id, QString title, QString body, QDateTime atUtc, QString payload) override;
    QCoro::Task<> cancel(int id) override;

private slots:
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onNotificationClosed(uint serverId, uint reason);

private:
    // Sends the call and waits for its reply without blocking the event loop; throws Error for an error reply.
    QCoro::Task<QDBusMessage> call(QString method, QList<QVariant> arguments);
    QCoro::Task<> showScheduled(int id, QString title, QString body, QString payload);

    QDBusConnection m_connection;
    Clock &m_clock;
    QString m_appName;
    TapHandler m_onTap;
    bool m_subscribed = false;
    // Our identifier -> the server's, and the server's -> the payload its default action carries.
    QHash<int, uint> m_serverIds;
    QHash<uint, QString> m_payloads;
    std::map<int, ClockTimer> m_scheduled;
};
