#pragma once

#include "app/utils/async/operation_cancelled.h"
#include "app/utils/network/http_headers.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class Clock;
class HttpClient;

enum class MediaAccessKind { signIn, forbidden, notFound };

struct MediaStreamAccessIssue {
    MediaAccessKind kind = MediaAccessKind::notFound;

    bool operator==(const MediaStreamAccessIssue &) const = default;
};

// The stream's file is missing on the server.
class MediaStreamUnavailableException : public std::runtime_error {
public:
    static inline const QString kMessage = QStringLiteral(
        "Бұл сабақтың медиа файлы серверде табылмады. Файл қалпына келтірілгеннен кейін қайта көріңіз.");

    MediaStreamUnavailableException()
        : std::runtime_error(kMessage.toStdString())
    {
    }
    QString message() const { return kMessage; }
};

// The server refused the stream: sign-in needed or no permission.
class MediaStreamAccessDeniedException : public std::runtime_error {
public:
    explicit MediaStreamAccessDeniedException(MediaStreamAccessIssue issue)
        : std::runtime_error(textOf(issue.kind).toStdString())
        , m_issue(issue)
    {
    }
    const MediaStreamAccessIssue &issue() const { return m_issue; }
    QString message() const { return textOf(m_issue.kind); }
    static QString textOf(MediaAccessKind kind);

private:
    MediaStreamAccessIssue m_issue;
};

// Explains why a player could not open a stream: repeats the request as a one-byte range request and turns a
// missing file or a refusal into a failure with a sentence the screen shows. Made for one load and dropped after
// it; its client closes with it.
class MediaStreamAccessProbe {
public:
    static constexpr std::chrono::seconds kCheckTimeLimit {8};

    // Its page hands it the client the check is sent over (the routing chain) and the clock of its limit.
    MediaStreamAccessProbe(std::unique_ptr<HttpClient> client, Clock &clock);
    ~MediaStreamAccessProbe();
    MediaStreamAccessProbe(const MediaStreamAccessProbe &) = delete;
    MediaStreamAccessProbe &operator=(const MediaStreamAccessProbe &) = delete;

    // 404 notFound, 401 signIn, 403 forbidden; any other answer none. Fails on a transport error or after 8 s.
    // The answer's body is never read.
    QCoro::Task<std::optional<MediaStreamAccessIssue>> check(QUrl uri, HttpHeaders headers);

    // The loader's value; when it fails, the stream is checked: a missing file throws
    // MediaStreamUnavailableException, a refusal MediaStreamAccessDeniedException, and anything else (a failed
    // check too) lets the loader's own failure go on.
    template<typename T>
    QCoro::Task<T> load(QUrl uri, HttpHeaders headers, std::function<QCoro::Task<T>()> loader)
    {
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await loader();
                co_return;
            } else {
                co_return co_await loader();
            }
        } catch (const OperationCancelled &) {
            throw; // the caller let go: there is nothing to explain, and no one to tell
        } catch (...) {
            failure = std::current_exception();
        }
        co_await explain(std::move(uri), std::move(headers), failure);
        std::rethrow_exception(failure);
    }

    void dispose();

private:
    // Throws the explained failure when the check finds an access issue; returns otherwise.
    QCoro::Task<> explain(QUrl uri, HttpHeaders headers, std::exception_ptr failure);

    std::unique_ptr<HttpClient> m_client;
    Clock &m_clock;
};
