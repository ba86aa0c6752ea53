#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A small org.freedesktop.Notifications server on a test bus: it records what it is asked, numbers notifications
// from 1 (or keeps the replaced one's number), and lets the test invoke an action as a click would.
class TestNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
    };

    // Owns the service name on the connection; registered() tells whether that worked.
    explicit TestNotificationServer(QDBusConnection connection);
    ~TestNotificationServer() override;

    bool registered() const { return m_registered; }
    // Emits ActionInvoked for the notification, as a click on it does.
    void invokeAction(uint id, const QString &actionKey);

    QList<Notification> received;
    QList<uint> closed;
    // Shown and not closed.
    QList<uint> open;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

signals:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_connection;
    bool m_registered = false;
    uint m_nextId = 1;
};
