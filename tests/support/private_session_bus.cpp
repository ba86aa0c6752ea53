/*
 * Starts a dbus-daemon, reads the address it prints and opens named connections to it. The
 * destructor closes those connections before it kills the daemon.
 */
#include "tests/support/private_session_bus.h"

#include <QStandardPaths>

PrivateSessionBus::PrivateSessionBus()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty())
        return;
    m_daemon.start(
        program, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // The daemon prints its address once it listens; these waits end on its output, not on a timer.
    if (!m_daemon.waitForStarted(10000))
        return;
    // Goes on waiting while the daemon runs without a full line. If it exits silently, the line
    // read below is empty and isRunning stays false.
    while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(10000);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(10000);
    }
}

QDBusConnection PrivateSessionBus::connect(const QString &name)
{
    // Noted so that the destructor can disconnect it by name.
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}
