/*
 * Starts a keyring daemon on a given bus, unlocks it through its standard input and polls the bus
 * until the Secret Service name is registered. The constructor does all the waiting and leaves one
 * of three outcomes: not installed, failed with a reason, or running. The destructor ends whatever
 * process is left.
 */
#include "tests/host/journey/private_keyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace {

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

// Asks over a short-lived named connection of its own. The inner block drops the connection object
// before the name is disconnected, and isConnected() is tested first because an unconnected bus
// has no interface to ask.
bool serves(const QString &busAddress)
{
    const QString name = QStringLiteral("journey-keyring-probe");
    bool registered = false;
    {
        const QDBusConnection bus = QDBusConnection::connectToBus(busAddress, name);
        registered = bus.isConnected() && bus.interface()->isServiceRegistered(kSecretService).value();
    }
    QDBusConnection::disconnectFromBus(name);
    return registered;
}

} // namespace

PrivateKeyring::PrivateKeyring(const QString &dir, const QString &busAddress)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    installed_ = !program.isEmpty();
    if (!installed_)
        return;
    if (busAddress.isEmpty()) {
        failure_ = QStringLiteral("no session bus");
        return;
    }
    const QDir root(dir);
    root.mkpath(QStringLiteral("home"));
    root.mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(
        root.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    daemon_.setProcessEnvironment(environment);
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    // The first unlock makes the login keyring with this password, and it becomes the default collection.
    daemon_.start(
        program, {QStringLiteral("--unlock"), QStringLiteral("--foreground"), QStringLiteral("--components=secrets")});
    if (!daemon_.waitForStarted()) {
        failure_ = daemon_.errorString();
        return;
    }
    // The daemon reads the password up to the end of its input, so the bytes are flushed and the
    // channel is then closed.
    daemon_.write("journey");
    daemon_.waitForBytesWritten();
    daemon_.closeWriteChannel();
    const QDeadlineTimer deadline(10000);
    while (!serves(busAddress)) {
        // Gives up as soon as the daemon exits, or after ten seconds; what it printed so far
        // becomes part of the reason.
        if (daemon_.state() != QProcess::Running || deadline.hasExpired()) {
            failure_ = QStringLiteral("not on the bus: ") + QString::fromUtf8(daemon_.readAll());
            return;
        }
        QThread::msleep(20);
    }
    running_ = true;
}

PrivateKeyring::~PrivateKeyring()
{
    // The process state decides here and not running_, because a daemon that missed the deadline
    // is still alive with running_ false.
    if (daemon_.state() == QProcess::NotRunning)
        return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000)) {
        daemon_.kill();
        daemon_.waitForFinished();
    }
}
