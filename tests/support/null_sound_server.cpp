/*
 * Runs a PulseAudio daemon as a child process for as long as the object lives. The constructor
 * looks for the program, starts it in a separate environment and polls until its socket file
 * appears; only then is the address set. On failure the address stays empty and the reason is
 * kept, except that a missing program just leaves installed_ false.
 */
#include "tests/support/null_sound_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

NullSoundServer::NullSoundServer(const QString &dir)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    installed_ = !program.isEmpty();
    if (!installed_)
        return;
    const QDir root(dir);
    root.mkpath(QStringLiteral("home"));
    root.mkpath(QStringLiteral("runtime"));
    const QString socket = root.filePath(QStringLiteral("native"));

    // A server apart from any the user runs: its own home and runtime folder, no default script, no session bus.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    server_.setProcessEnvironment(environment);
    // Folds standard error, where the log is sent, into the channel that readAll reads.
    server_.setProcessChannelMode(QProcess::MergedChannels);
    // The negative idle time keeps the daemon from quitting while no client is connected.
    server_.start(program,
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
            QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
            QStringLiteral("module-null-sink sink_name=journey"), QStringLiteral("-L"),
            QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket)});
    if (!server_.waitForStarted()) {
        failure_ = server_.errorString();
        return;
    }
    // Gives the socket ten seconds to appear, looking every 20 ms.
    const QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(socket)) {
        if (server_.state() != QProcess::Running || deadline.hasExpired()) {
            failure_ = QStringLiteral("no socket at %1: %2").arg(socket, QString::fromUtf8(server_.readAll()));
            return;
        }
        QThread::msleep(20);
    }
    address_ = QStringLiteral("unix:") + socket;
}

NullSoundServer::~NullSoundServer()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    // Asks politely first, and kills the daemon if it is still there after three seconds. Waiting
    // again lets it end before server_ is destroyed.
    server_.terminate();
    if (!server_.waitForFinished(3000)) {
        server_.kill();
        server_.waitForFinished();
    }
}
