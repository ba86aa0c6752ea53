#pragma once

#include "app/utils/async/completion_gate.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTcpServer>
#include <optional>
#include <qcoro/qcorotask.h>

class QTcpSocket;

// A one-shot HTTP listener on 127.0.0.1 at a port the system picks, for the browser's redirect back from a
// sign-in page. It answers only its own path carrying the expected state; anything else gets an error page and
// the listener goes on waiting. After the one redirect it stops listening.
class LoopbackRedirectListener {
public:
    // The query of the redirect: a code, or the error the provider named.
    struct Redirect {
        std::optional<QString> code;
        std::optional<QString> error;
    };

    static constexpr qsizetype kMaxRequestBytes = 8192;

    LoopbackRedirectListener(QString path, QString state);
    ~LoopbackRedirectListener();

    // False when no loopback port could be opened.
    bool listen();
    int port() const { return m_port; }
    bool isListening() const { return m_server.isListening(); }
    QString redirectUri() const;
    // Waits for the redirect.
    QCoro::Task<Redirect> next();
    void close();

private:
    void accept();
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, int status, const QByteArray &reason, const QString &text);

    QString m_path;
    QString m_state;
    QTcpServer m_server;
    int m_port = 0;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    std::optional<Redirect> m_redirect;
    CompletionGate m_arrived;
};
