// A PulseAudio server of its own with one null output, so that sound plays as it would through speakers on a machine
// that has none (the journey, a lesson played by Qt's own player). Nothing runs when PulseAudio is not installed.
#pragma once

#include <QProcess>
#include <QString>

class NullSoundServer {
public:
    // Starts the server with its socket and state under `dir`, and waits until it accepts clients.
    explicit NullSoundServer(const QString &dir);
    ~NullSoundServer();
    NullSoundServer(const NullSoundServer &) = delete;
    NullSoundServer &operator=(const NullSoundServer &) = delete;

    bool installed() const { return installed_; }
    // The value for PULSE_SERVER; empty when no server runs.
    QString address() const { return address_; }
    // Why a server that is installed did not start.
    QString failure() const { return failure_; }

private:
    QProcess server_;
    bool installed_ = false;
    QString address_;
    QString failure_;
};
