#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

// Keeps the reduce-motion flag in step with the desktop: listens for the XDG desktop portal's SettingChanged
// signal and sets the flag again when the animation setting changes. An environment override stays as it is.
class ReduceMotionFollower : public QObject {
    Q_OBJECT
public:
    explicit ReduceMotionFollower(QObject *parent = nullptr);

    // Starts listening on the bus (the session's unless given); false when it is not connected.
    bool listen(QDBusConnection bus = QDBusConnection::sessionBus());

public slots:
    // The portal's signal: a namespace, a key and the new value.
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};
