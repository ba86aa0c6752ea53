#pragma once

#include "app/utils/async/cancellation.h"
#include "app/utils/network/http_headers.h"

#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class MultipartBody;
class QIODevice;

// One call to a server: what to send, and how long and whether to keep waiting.
struct HttpRequest {
    // Whether the client follows a redirect answer or hands it back as the answer.
    enum class Redirects { Follow, Return };

    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // A body read while it is sent (a multipart body with file parts), in place of `body`: opened afresh for
    // each send, `size` bytes long.
    struct BodyStream {
        std::function<std::unique_ptr<QIODevice>()> open;
        qint64 size = 0;
    };
    std::optional<BodyStream> bodyStream;
    // The whole call's time limit (for a streamed answer: until its headers arrive); none leaves only the
    // client's connection and idle timeouts.
    std::optional<std::chrono::milliseconds> timeout;
    // Cancelling it aborts the call, which then throws OperationCancelled.
    CancellationToken cancellation;
    // Return: a 3xx is the answer, so a caller that must hear from the server it asked is never sent elsewhere.
    Redirects redirects = Redirects::Follow;

    HttpRequest() = default;
    HttpRequest(QByteArray method, QUrl url, QByteArray body = {})
        : method(std::move(method))
        , url(std::move(url))
        , body(std::move(body))
    {
    }

    // Asks for bytes first..last of the body (last included); without last, to the end.
    void setRange(qint64 first, std::optional<qint64> last = std::nullopt);
    // Sets the encoded body and its Content-Type; a body with file parts becomes a bodyStream.
    void setMultipart(const MultipartBody &multipart);
    void setJsonBody(QByteArray json);
};
