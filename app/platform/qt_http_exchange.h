#pragma once

#include "app/platform/http_cancel_token.h"
#include "app/platform/http_error.h"
#include "app/platform/http_response.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <coroutine>
#include <optional>

class QNetworkReply;
class QTimer;

// One request in flight on Qt Network: watches its reply, runs the connection, idle and call timers that
// Qt lacks, aborts on cancel, and tells the awaiting coroutine about every change.
class QtHttpExchange : public QObject {
public:
    struct Limits {
        std::optional<std::chrono::milliseconds> connect;
        std::optional<std::chrono::milliseconds> idle;
        std::optional<std::chrono::milliseconds> call;
    };

    // Takes ownership of the reply. A streaming exchange does not count time while read bytes wait for the
    // reader as idle.
    QtHttpExchange(
        QNetworkReply *reply, const Limits &limits, HttpCancelToken cancelToken, bool streaming, QString description);
    ~QtHttpExchange() override;

    QNetworkReply *reply() const { return m_reply; }
    bool isFinished() const { return m_finished; }
    // The status line and headers are in (or the exchange is over).
    bool hasHeaders() const;
    // co_await it to suspend until the next change: headers, bytes, the end, a timeout or a cancel.
    class ChangeAwaiter {
    public:
        explicit ChangeAwaiter(QtHttpExchange &exchange)
            : m_exchange(exchange)
        {
        }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { m_exchange.m_waiter = waiter; }
        void await_resume() const noexcept { }

    private:
        QtHttpExchange &m_exchange;
    };
    ChangeAwaiter waitForChange() { return ChangeAwaiter(*this); }
    // Throws the HttpError that ended the exchange early, if any. Call before handing out bytes.
    void throwIfAborted() const;
    // Throws when the finished exchange got no complete answer.
    void throwIfFailed() const;
    // The status and headers (the body is read separately).
    HttpResponse head() const;
    // Read bytes leave the buffer: the idle clock restarts.
    void noteRead();
    // A streamed answer's call limit ends when its headers arrive.
    void stopCallTimer();

private:
    void notifyChange();
    void onConnected();
    void onActivity();
    void onFinished();
    void onIdleTimeout();
    void abortWith(HttpError::Kind kind, const QString &what);

    QNetworkReply *m_reply;
    Limits m_limits;
    HttpCancelToken m_cancelToken;
    int m_cancelSubscription = 0;
    bool m_streaming;
    QString m_description;
    bool m_connected = false;
    bool m_finished = false;
    std::optional<HttpError> m_abortError;
    QTimer *m_connectTimer;
    QTimer *m_idleTimer;
    QTimer *m_callTimer;
    std::coroutine_handle<> m_waiter;
    bool m_wakePosted = false;
};
