/*
 * Takes one browser redirect over plain HTTP and hands its query to a coroutine. Each accepted
 * socket gets a buffer in m_buffers; read() fills it until the headers are complete, checks
 * method, path and state, and answers through answer(). The first match is stored in m_redirect,
 * stops the server and opens m_arrived, which resumes next(). Call listen() before redirectUri(),
 * since the port is unknown until then. close() also opens the gate, with the error "closed", if
 * nothing had arrived.
 */
#include "app/platform/sign_in/loopback_redirect_listener.h"

#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

const QString kSignedInPage = u"Кіру аяқталды. Бұл бетті жауып, қолданбаға оралыңыз."_s;
const QString kRefusedPage = u"Бұл сілтеме қолданбаға тиесілі емес."_s;

} // namespace

LoopbackRedirectListener::LoopbackRedirectListener(QString path, QString state)
    : m_path(std::move(path))
    , m_state(std::move(state))
{
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
}

LoopbackRedirectListener::~LoopbackRedirectListener()
{
    close();
}

bool LoopbackRedirectListener::listen()
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return false;
    m_port = m_server.serverPort();
    return true;
}

// Meaningful only after listen() returned true; until then m_port is 0.
QString LoopbackRedirectListener::redirectUri() const
{
    return u"http://127.0.0.1:%1%2"_s.arg(m_port).arg(m_path);
}

QCoro::Task<LoopbackRedirectListener::Redirect> LoopbackRedirectListener::next()
{
    // Both places that open the gate set m_redirect first, so the optional holds a value once the
    // wait ends.
    co_await m_arrived.wait();
    Redirect redirect = *m_redirect;
    co_return redirect;
}

void LoopbackRedirectListener::close()
{
    m_server.close();
    for (auto it = m_buffers.cbegin(); it != m_buffers.cend(); ++it)
        it.key()->abort();
    m_buffers.clear();
    // A waiter left behind (the sign-in gave up) hears that nothing came, rather than waiting for ever.
    if (!m_redirect) {
        m_redirect = Redirect {std::nullopt, u"closed"_s};
        m_arrived.open();
    }
}

void LoopbackRedirectListener::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // A redirect was already taken: connections still queued in the server are dropped
        // unanswered.
        if (m_redirect) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // An entry in m_buffers marks a connection that has not been answered yet; read() ignores
        // sockets without one.
        m_buffers.insert(socket, {});
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackRedirectListener::read(QTcpSocket *socket)
{
    const auto buffer = m_buffers.find(socket);
    if (buffer == m_buffers.end())
        return;
    // TCP may deliver the request in pieces, so bytes gather here until the blank line that ends
    // the headers.
    buffer->append(socket->readAll());
    const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        // The limit concerns headers that have not ended: 8193 bytes without a blank line give
        // 431, while 8192 still wait for more.
        if (buffer->size() > kMaxRequestBytes)
            answer(socket, 431, "Request Header Fields Too Large", kRefusedPage);
        return;
    }
    const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
    // "GET /path?query HTTP/1.1" splits into exactly three parts. The leading slash matters
    // because the target is appended to the host below; without it the text would run into the
    // host name.
    if (requestLine.size() != 3 || requestLine[0] != "GET" || !requestLine[1].startsWith('/')) {
        answer(socket, 400, "Bad Request", kRefusedPage);
        return;
    }
    const QUrl target(u"http://127.0.0.1"_s + QString::fromLatin1(requestLine[1]), QUrl::StrictMode);
    const QUrlQuery query(target);
    // Another page of the machine may guess the port; only the redirect of this sign-in carries its state.
    if (!target.isValid() || target.path() != m_path || m_redirect
        || query.queryItemValue(u"state"_s, QUrl::FullyDecoded) != m_state) {
        answer(socket, 404, "Not Found", kRefusedPage);
        return;
    }
    // An "error" parameter wins over a code, and a missing or empty code becomes "missing_code",
    // so exactly one of the two fields is set.
    Redirect redirect;
    if (query.hasQueryItem(u"error"_s))
        redirect.error = query.queryItemValue(u"error"_s, QUrl::FullyDecoded);
    else if (const QString code = query.queryItemValue(u"code"_s, QUrl::FullyDecoded); !code.isEmpty())
        redirect.code = code;
    else
        redirect.error = u"missing_code"_s;
    answer(socket, 200, "OK", kSignedInPage);
    m_redirect = std::move(redirect);
    m_server.close();
    // The waiter may end and take this listener with it: wake it on the next turn, not inside the socket's signal.
    QMetaObject::invokeMethod(
        &m_server, [this] { m_arrived.open(); }, Qt::QueuedConnection);
}

void LoopbackRedirectListener::answer(QTcpSocket *socket, int status, const QByteArray &reason, const QString &text)
{
    // Content-Length below counts the UTF-8 bytes of this page, not its characters; Cyrillic
    // letters take two bytes each.
    const QByteArray page
        = "<!doctype html><meta charset=\"utf-8\"><title>Zelmora</title><p>" + text.toHtmlEscaped().toUtf8() + "</p>";
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n"
          "Content-Length: "
        + QByteArray::number(page.size()) + "\r\n\r\n" + page);
    // Dropping the buffer first makes read() ignore whatever the browser still sends.
    // disconnectFromHost() lets the pending reply go out, and the disconnected handler then
    // deletes the socket.
    m_buffers.remove(socket);
    socket->disconnectFromHost();
}
