#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <optional>

// The system's curl fetching a file from the HTTPS stand-in, as a peer measured in the same run: it trusts the
// stand-in's authority and reaches `host` (port 443) on the stand-in's loopback port. Gives the wall-clock seconds
// of the whole fetch, or none when curl is missing or fails.
class CurlPeer {
public:
    CurlPeer(QString host, int port, const QByteArray &caPem)
        : m_host(std::move(host))
        , m_port(port)
    {
        QFile ca(m_folder.filePath(QStringLiteral("ca.pem")));
        if (ca.open(QIODevice::WriteOnly))
            ca.write(caPem);
    }

    // `output` "/dev/null" drops the body.
    std::optional<double> fetch(const QString &path, const QString &output) const
    {
        QProcess curl;
        QElapsedTimer timer;
        timer.start();
        curl.start(QStringLiteral("curl"),
            {QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--fail"),
                QStringLiteral("--cacert"), m_folder.filePath(QStringLiteral("ca.pem")), QStringLiteral("--connect-to"),
                QStringLiteral("%1:443:127.0.0.1:%2").arg(m_host).arg(m_port), QStringLiteral("--output"), output,
                QStringLiteral("https://%1%2").arg(m_host, path)});
        if (!curl.waitForFinished(-1) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
            return std::nullopt;
        return timer.nsecsElapsed() / 1e9;
    }

private:
    QString m_host;
    int m_port;
    QTemporaryDir m_folder;
};
