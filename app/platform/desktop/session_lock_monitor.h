#pragma once

#include <QObject>

// Whether the user's session is locked (its screen saver active), as the desktop tells it. Desktops that say
// nothing leave it unlocked.
class SessionLockMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isLocked() const = 0;

    // The desktop's monitor, made at first use and kept for the run.
    static SessionLockMonitor &desktop();

signals:
    void lockedChanged(bool locked);
};
