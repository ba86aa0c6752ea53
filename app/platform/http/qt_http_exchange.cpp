#include "app/platform/http/qt_http_exchange.h"

#include "app/utils/async/process_shutdown.h"
#include "engine/thread_hand_off.h"

#include <QNetworkReply>
#include <QTimer>

namespace {

QTimer *makeTimer(QObject *parent, std::optional<std::chrono::milliseconds> interval)
{
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    if (interval)
        timer->setInterval(*interval);
    return timer;
}

HttpResponse readHead(QNetworkReply *reply)
{
    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        response.headers.add(name, value);
    response.url = reply->url();
    return response;
}

} // namespace

QtHttpExchange::QtHttpExchange(QNetworkReply *reply, const Limits &limits, const CancellationToken &cancellation,
    bool streaming, QString description, std::shared_ptr<int> activeCount)
    : m_reply(reply)
    , m_limits(limits)
    , m_streaming(streaming)
    , m_description(std::move(description))
    , m_activeCount(std::move(activeCount))
    , m_connectTimer(makeTimer(this, limits.connect))
    , m_idleTimer(makeTimer(this, limits.idle))
    , m_callTimer(makeTimer(this, limits.call))
{
    ++*m_activeCount;
    connect(m_connectTimer, &QTimer::timeout, this,
        [this] { abortWith(HttpError::Kind::ConnectTimeout, QStringLiteral("connection timed out")); });
    connect(m_idleTimer, &QTimer::timeout, this, &QtHttpExchange::onIdleTimeout);
    connect(m_callTimer, &QTimer::timeout, this,
        [this] { abortWith(HttpError::Kind::Timeout, QStringLiteral("timed out")); });

    // Qt has no connection timeout of its own: the connection stands once TLS is up, the request went out,
    // or anything came back.
    connect(reply, &QNetworkReply::encrypted, this, &QtHttpExchange::onConnected);
    connect(reply, &QNetworkReply::requestSent, this, &QtHttpExchange::onConnected);
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
        if (sent > 0)
            onActivity();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, &QtHttpExchange::onActivity);
    connect(reply, &QNetworkReply::readyRead, this, &QtHttpExchange::onActivity);
    connect(reply, &QNetworkReply::finished, this, &QtHttpExchange::onFinished);
    // A client closed while this call is out deletes the reply with its manager: the call is cancelled rather than
    // left waiting for ever (and not failed, which a caller might answer by trying again on the closed client).
    connect(reply, &QObject::destroyed, this, [this] { abortWith(std::make_exception_ptr(OperationCancelled())); });

    if (limits.connect)
        m_connectTimer->start();
    if (limits.call)
        m_callTimer->start();
    // Aborting inside cancel() would resume the caller's coroutine within its own call: wait a turn. Shutdown
    // cancels from the main thread an exchange that may live on a relay's thread, hence the hand-off.
    const auto abortSoon = [this] {
        threadHandOff::post(this, [this] { abortWith(std::make_exception_ptr(OperationCancelled())); });
    };
    m_cancelSubscription = cancellation.onCancel(abortSoon);
    m_shutdownSubscription = processShutdown::token().onCancel(abortSoon);
}

QtHttpExchange::~QtHttpExchange()
{
    m_cancelSubscription.cancel();
    m_shutdownSubscription.cancel();
    if (!m_finished)
        --*m_activeCount;
    if (!m_reply)
        return;
    m_reply->disconnect(this);
    if (!m_reply->isFinished())
        m_reply->abort();
    m_reply->deleteLater();
}

bool QtHttpExchange::hasHeaders() const
{
    return m_finished || m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

void QtHttpExchange::notifyChange()
{
    // The waiter resumes on the next turn of the event loop, never inside a reply's signal (it may delete the
    // exchange), and once however many changes come before then.
    if (!m_waiter || m_wakePosted)
        return;
    m_wakePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_wakePosted = false;
            if (const std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
                waiter.resume(); // last: the resumed coroutine may delete this exchange
        },
        Qt::QueuedConnection);
}

void QtHttpExchange::throwIfAborted() const
{
    if (m_abortError)
        std::rethrow_exception(m_abortError);
}

void QtHttpExchange::throwIfFailed() const
{
    throwIfAborted();
    // An answer that came in just before its client was closed went with the client's manager.
    if (!m_reply)
        throw OperationCancelled();
    const QNetworkReply::NetworkError error = m_reply->error();
    if (error == QNetworkReply::NoError)
        return;
    const QString detail = m_description + QStringLiteral(": Qt network error ") + QString::number(int(error));
    const bool answered = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // Content and server errors (2xx and 4xx codes) are answers with a status; the rest mean the transfer
    // itself failed, even when a status line had arrived before the connection broke. Qt gives an answered 400
    // or 418 the protocol code "invalid operation": that is an answer too.
    const bool answeredProtocolCode = error == QNetworkReply::ProtocolInvalidOperationError;
    const bool transportError = error < 200 || (error >= 300 && error < 400 && !answeredProtocolCode);
    if (answered && !transportError)
        return;
    if (error == QNetworkReply::SslHandshakeFailedError)
        throw HttpError(HttpError::Kind::Tls, detail);
    if (answered || (error >= 300 && error < 400))
        throw HttpError(HttpError::Kind::Protocol, detail);
    throw HttpError(HttpError::Kind::Network, detail);
}

HttpResponse QtHttpExchange::head() const
{
    return readHead(m_reply);
}

void QtHttpExchange::noteRead()
{
    if (m_connected && m_limits.idle && !m_finished)
        m_idleTimer->start();
}

void QtHttpExchange::stopCallTimer()
{
    m_callTimer->stop();
}

void QtHttpExchange::onConnected()
{
    if (m_connected)
        return;
    m_connected = true;
    m_connectTimer->stop();
    if (m_limits.idle && !m_finished)
        m_idleTimer->start();
}

void QtHttpExchange::onActivity()
{
    onConnected();
    noteRead();
    notifyChange();
}

void QtHttpExchange::onFinished()
{
    if (m_finished)
        return;
    m_finished = true;
    --*m_activeCount;
    m_connectTimer->stop();
    m_idleTimer->stop();
    m_callTimer->stop();
    notifyChange();
}

void QtHttpExchange::onIdleTimeout()
{
    // Bytes waiting for a slow reader are not the server's silence.
    if (m_streaming && m_reply && m_reply->bytesAvailable() > 0) {
        m_idleTimer->start();
        return;
    }
    abortWith(HttpError::Kind::IdleTimeout, QStringLiteral("idle timeout"));
}

void QtHttpExchange::abortWith(HttpError::Kind kind, const QString &what)
{
    abortWith(std::make_exception_ptr(HttpError(kind, m_description + QStringLiteral(": ") + what)));
}

void QtHttpExchange::abortWith(std::exception_ptr error)
{
    if (m_finished || m_abortError)
        return;
    m_abortError = std::move(error);
    if (m_reply) // gone when its client went first: nothing left to abort
        m_reply->abort(); // emits finished, which wakes the waiting coroutine
    onFinished();
}
