#include "app/platform/players/media_stream_relay.h"

#include "app/config/api_settings.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/http_error.h"
#include "app/platform/http/http_time_limit.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/system/system_clock.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/completion_gate.h"
#include "app/utils/network/http_reason_phrase.h"
#include "app/utils/network/openable_media_url.h"
#include "engine/thread_hand_off.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxRequestHeadBytes = 16 * 1024;
// Pieces wait while the player has this much unread: a slow player never makes the relay hold a whole file.
constexpr qint64 kMaxUnsentBytes = 1024 * 1024;
// The answer headers a player needs to size, seek and decode a stream.
constexpr const char *kPassedHeaders[]
    = {"Content-Type", "Content-Length", "Content-Range", "Accept-Ranges", "Last-Modified", "ETag"};

struct RelayedStream {
    QUrl source;
    HttpHeaders headers;
};

// One player connection; socket signals wake the coroutine that serves it.
struct PlayerConnection {
    QPointer<QTcpSocket> socket;
    CancellationToken cancel;
    std::shared_ptr<CompletionGate> wake = std::make_shared<CompletionGate>();
    bool closing = false;
    bool headTimedOut = false;
    // The path's token once the request names a live one.
    QString token;

    void poke()
    {
        // The waiter may be gone after the first resume: keep the gate alive through the call.
        const std::shared_ptr<CompletionGate> gate = wake;
        if (!gate->isOpen())
            gate->open();
    }
    bool alive() const { return !closing && socket && socket->state() == QAbstractSocket::ConnectedState; }
};

// Waits for the next signal of the connection's socket (or for the relay to stop).
QCoro::Task<> nextEvent(std::shared_ptr<PlayerConnection> connection)
{
    connection->wake = std::make_shared<CompletionGate>();
    const std::shared_ptr<CompletionGate> gate = connection->wake;
    co_await gate->wait();
}

QString newToken()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char *>(words), sizeof(words));
    return QString::fromLatin1(bytes.toHex());
}

// The value of the first header of that name in the request's lines, without the surrounding blanks.
std::optional<QByteArray> headerValue(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return std::nullopt;
}

// "bytes=" and ranges of digits, hyphens, commas and blanks: nothing else goes on to the server.
bool isPlainRange(const QByteArray &value)
{
    if (!value.startsWith("bytes=") || value.size() == 6)
        return false;
    return std::all_of(value.begin() + 6, value.end(),
        [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == ',' || c == ' '; });
}

void answerPlain(QTcpSocket &socket, int status)
{
    const QByteArray reason = httpReasonPhrase(status).toLatin1();
    socket.write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Length: 0\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
    socket.disconnectFromHost();
}

} // namespace

struct MediaStreamRelay::Shared {
    std::mutex mutex;
    std::map<QString, RelayedStream> streams;
    int port = 0;

    std::optional<RelayedStream> find(const QString &token)
    {
        const std::lock_guard lock(mutex);
        const auto found = streams.find(token);
        if (found == streams.end())
            return std::nullopt;
        return found->second;
    }
};

class MediaStreamRelay::Worker {
public:
    Worker(std::shared_ptr<Shared> shared, Clock &clock, const Dependencies &dependencies)
        : m_shared(std::move(shared))
        , m_makeClient(dependencies.client)
        , m_requestHeadLimit(dependencies.requestHeadLimit)
        , m_answerLimit(dependencies.answerLimit)
        , m_clock(clock)
    {
        m_thread.setObjectName(u"media-stream-relay"_s);
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        threadHandOff::call(m_context, [this] { setUp(); });
    }

    ~Worker()
    {
        threadHandOff::call(m_context, [this] { tearDown(); });
        m_thread.quit();
        m_thread.wait();
    }

private:
    // On the relay's thread.
    void setUp()
    {
        m_client = m_makeClient();
        m_server = std::make_unique<QTcpServer>();
        QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] { accept(); });
        if (m_client && m_server->listen(QHostAddress::LocalHost, 0))
            m_shared->port = m_server->serverPort();
    }

    void tearDown()
    {
        m_server->close();
        // A woken connection may end at once and leave the set: walk a copy.
        const std::set<std::shared_ptr<PlayerConnection>> live = m_connections;
        for (const std::shared_ptr<PlayerConnection> &connection : live) {
            connection->closing = true;
            connection->cancel.cancel();
            connection->poke();
        }
        // Cancelled transfers end on the next turns; give them a moment to let go of the client.
        const QDeadlineTimer limit(2000);
        while (!m_connections.empty() && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        m_server.reset();
        m_client.reset();
        delete m_context;
        m_context = nullptr;
    }

    void accept()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            auto connection = std::make_shared<PlayerConnection>();
            connection->socket = socket;
            const std::weak_ptr<PlayerConnection> weak = connection;
            const auto poke = [weak] {
                if (const std::shared_ptr<PlayerConnection> live = weak.lock())
                    live->poke();
            };
            QObject::connect(socket, &QTcpSocket::readyRead, socket, poke);
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, poke);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, poke);
            m_connections.insert(connection);
            QCoro::Task<> serving = serve(connection); // runs on by itself and catches what it meets
        }
    }

    QCoro::Task<> serve(std::shared_ptr<PlayerConnection> connection)
    {
        try {
            co_await answer(connection);
        } catch (...) {
            // A failed transfer ends only this connection.
        }
        try {
            // Closing waits for what is still unsent: deleting the socket earlier would cut the answer.
            if (connection->socket && connection->socket->state() != QAbstractSocket::UnconnectedState)
                connection->socket->disconnectFromHost();
            while (!connection->closing && connection->socket
                && connection->socket->state() != QAbstractSocket::UnconnectedState)
                co_await nextEvent(connection);
        } catch (...) {
        }
        if (connection->socket)
            connection->socket->deleteLater();
        m_connections.erase(connection);
    }

    QCoro::Task<> answer(std::shared_ptr<PlayerConnection> connection)
    {
        const std::weak_ptr<PlayerConnection> weak = connection;
        ClockTimer headLimit = m_clock.singleShot(m_requestHeadLimit, [weak] {
            if (const std::shared_ptr<PlayerConnection> live = weak.lock()) {
                live->headTimedOut = true;
                live->poke();
            }
        });
        QByteArray head;
        while (!head.contains("\r\n\r\n")) {
            if (!connection->alive())
                co_return;
            if (connection->headTimedOut) {
                answerPlain(*connection->socket, 408);
                co_return;
            }
            head += connection->socket->readAll();
            if (head.size() > kMaxRequestHeadBytes) {
                answerPlain(*connection->socket, 431);
                co_return;
            }
            if (!head.contains("\r\n\r\n"))
                co_await nextEvent(connection);
        }
        headLimit.cancel();
        QTcpSocket &socket = *connection->socket;
        const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        const bool loopback = socket.peerAddress().isLoopback();
        if (requestLine.size() != 3 || !loopback) {
            answerPlain(socket, loopback ? 400 : 404);
            co_return;
        }
        // Only a request for this server's own address: a page in a browser that another name leads here is not a
        // player of ours.
        const QByteArray ownHost = "127.0.0.1:" + QByteArray::number(m_shared->port);
        if (headerValue(lines, "Host").value_or(QByteArray()).compare(ownHost, Qt::CaseInsensitive) != 0) {
            answerPlain(socket, 400);
            co_return;
        }
        const std::optional<QByteArray> range = headerValue(lines, "Range");
        if (range && !isPlainRange(*range)) {
            answerPlain(socket, 400);
            co_return;
        }
        const QByteArray method = requestLine[0];
        if (method != "GET" && method != "HEAD") {
            answerPlain(socket, 405);
            co_return;
        }
        const QByteArray path = requestLine[1];
        const std::optional<RelayedStream> stream
            = path.startsWith("/s/") ? m_shared->find(QString::fromLatin1(path.mid(3))) : std::nullopt;
        if (!stream) {
            answerPlain(socket, 404);
            co_return;
        }

        connection->token = QString::fromLatin1(path.mid(3));

        HttpRequest request(method, stream->source);
        request.headers = stream->headers;
        request.cancellation = connection->cancel;
        // The bytes must pass as the server sent them, or its lengths and ranges would not fit them.
        request.headers.set("Accept-Encoding", "identity");
        if (range)
            request.headers.set("Range", *range);
        std::unique_ptr<HttpStream> upstream;
        try {
            upstream = co_await openWithin(*m_client, m_clock, m_answerLimit, std::move(request));
        } catch (const HttpError &error) {
            if (connection->alive())
                answerPlain(*connection->socket, error.kind() == HttpError::Kind::Timeout ? 504 : 502);
            co_return;
        } catch (const std::exception &) {
            if (connection->alive())
                answerPlain(*connection->socket, 502);
            co_return;
        }
        if (!connection->alive())
            co_return;

        QByteArray reply = "HTTP/1.1 " + QByteArray::number(upstream->status()) + ' '
            + httpReasonPhrase(upstream->status()).toLatin1() + "\r\n";
        for (const char *name : kPassedHeaders) {
            if (const std::optional<QByteArray> value = upstream->headers().value(name))
                reply += QByteArray(name) + ": " + *value + "\r\n";
        }
        reply += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
        connection->socket->write(reply);
        if (method == "HEAD") {
            connection->socket->disconnectFromHost();
            co_return;
        }
        while (true) {
            const QByteArray piece = co_await upstream->read();
            if (!connection->alive())
                co_return; // the player went: dropping the upstream ends the transfer
            if (piece.isEmpty())
                break;
            connection->socket->write(piece);
            while (connection->alive() && connection->socket->bytesToWrite() > kMaxUnsentBytes)
                co_await nextEvent(connection);
        }
        while (connection->alive() && connection->socket->bytesToWrite() > 0)
            co_await nextEvent(connection);
    }

public:
    // Ends the connections on that path: their player is gone, and a server still holding them back must not keep
    // the player's thread inside its back end.
    void drop(const QString &token)
    {
        threadHandOff::post(m_context, [this, token] {
            const std::set<std::shared_ptr<PlayerConnection>> live = m_connections;
            for (const std::shared_ptr<PlayerConnection> &connection : live) {
                if (connection->token != token)
                    continue;
                connection->closing = true;
                connection->cancel.cancel();
                if (connection->socket)
                    connection->socket->abort();
                connection->poke();
            }
        });
    }

private:
    std::shared_ptr<Shared> m_shared;
    std::function<std::unique_ptr<HttpClient>()> m_makeClient;
    // A connection that has not sent its whole request by then is closed, so that idle sockets never pile up; a
    // server that has not answered by then is reported to the player (504), which then gives up.
    std::chrono::milliseconds m_requestHeadLimit;
    std::chrono::milliseconds m_answerLimit;
    Clock &m_clock; // its timers start on the relay's thread, so they run there
    QThread m_thread;
    QObject *m_context = nullptr;
    // On the relay's thread only.
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<HttpClient> m_client;
    std::set<std::shared_ptr<PlayerConnection>> m_connections;
};

MediaStreamRelay::MediaStreamRelay(Clock &clock, Dependencies dependencies)
    : m_shared(std::make_shared<Shared>())
    , m_regionalHttpBase(std::move(dependencies.regionalHttpBase))
    , m_worker(std::make_unique<Worker>(m_shared, clock, dependencies))
{
}

MediaStreamRelay::~MediaStreamRelay() = default;

int MediaStreamRelay::port() const
{
    return m_shared->port;
}

std::optional<QUrl> MediaStreamRelay::open(const QUrl &source, HttpHeaders headers)
{
    if (m_shared->port == 0 || !openableMediaUrl::isOpenable(source, m_regionalHttpBase))
        return std::nullopt;
    const QString token = newToken();
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->streams[token] = RelayedStream {source, std::move(headers)};
    }
    QUrl relayed;
    relayed.setScheme(u"http"_s);
    relayed.setHost(u"127.0.0.1"_s);
    relayed.setPort(m_shared->port);
    relayed.setPath(u"/s/"_s + token);
    return relayed;
}

void MediaStreamRelay::close(const QUrl &relayUrl)
{
    const QString path = relayUrl.path();
    if (!path.startsWith(u"/s/"_s))
        return;
    const QString token = path.mid(3);
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->streams.erase(token);
    }
    m_worker->drop(token);
}
