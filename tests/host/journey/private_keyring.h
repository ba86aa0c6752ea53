// A Secret Service of the journey's own (GNOME Keyring's daemon on a private session bus, its keyring unlocked),
// so that the program keeps its session tokens as it would on a desktop. Nothing runs when the daemon is not
// installed.
#pragma once

#include <QProcess>
#include <QString>

class PrivateKeyring {
public:
    // Starts the daemon on the bus at `busAddress` with its keyrings under `dir`, and waits until it serves.
    PrivateKeyring(const QString &dir, const QString &busAddress);
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring &) = delete;
    PrivateKeyring &operator=(const PrivateKeyring &) = delete;

    bool installed() const { return installed_; }
    bool isRunning() const { return running_; }
    // Why a daemon that is installed did not start.
    QString failure() const { return failure_; }

private:
    QProcess daemon_;
    bool installed_ = false;
    bool running_ = false;
    QString failure_;
};
