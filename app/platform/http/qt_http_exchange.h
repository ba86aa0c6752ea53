#pragma once

#include "app/platform/http/http_error.h"
#include "app/platform/http/http_response.h"
#include "app/utils/async/cancellation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

class QNetworkReply;
class QTimer;

// One request in flight on Qt Network: watches its reply, runs the connection, idle and call timers that
// Qt lacks, aborts on cancel, and wakes the waiting coroutine on every change.
class QtHttpExchange : public QObject {
public:
    struct Limits {
        std::optional<std::chrono::milliseconds> connect;
        std::optional<std::chrono::milliseconds> idle;
        std::optional<std::chrono::milliseconds> call;
    };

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

    // Takes ownership of the reply. A streaming exchange does not count the time read bytes wait for their
    // reader as idle. activeCount counts the client's exchanges that have not finished.
    QtHttpExchange(QNetworkReply *reply, const Limits &limits, const CancellationToken &cancellation, bool streaming,
        QString description, std::shared_ptr<int> activeCount);
    ~QtHttpExchange() override;

    QNetworkReply *reply() const { return m_reply.data(); }
    bool isFinished() const { return m_finished; }
    // The status line and headers are in (or the exchange is over).
    bool hasHeaders() const;
    ChangeAwaiter waitForChange() { return ChangeAwaiter(*this); }
    // Throws what ended the exchange early (HttpError or OperationCancelled), if anything. Call before handing
    // out bytes.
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
    void onConnected();
    void onActivity();
    void onFinished();
    void onIdleTimeout();
    void abortWith(std::exception_ptr error);
    void abortWith(HttpError::Kind kind, const QString &what);
    void notifyChange();

    QPointer<QNetworkReply> m_reply; // owned, but deleted with its manager should the client go first
    Limits m_limits;
    bool m_streaming;
    QString m_description;
    std::shared_ptr<int> m_activeCount;
    bool m_connected = false;
    bool m_finished = false;
    std::exception_ptr m_abortError;
    QTimer *m_connectTimer;
    QTimer *m_idleTimer;
    QTimer *m_callTimer;
    Subscription m_cancelSubscription;
    Subscription m_shutdownSubscription;
    std::coroutine_handle<> m_waiter;
    bool m_wakePosted = false;
};
