#pragma once

#include "app/platform/http/http_error.h"
#include "app/platform/http/http_response.h"

#include <QList>
#include <optional>

// One scripted answer of the fake HTTP transport.
struct FakeHttpAnswer {
    HttpResponse response;
    // Fails the call with this kind instead of answering.
    std::optional<HttpError::Kind> failure;
    // A streamed body: read() gives these pieces in turn (otherwise the body as one piece).
    QList<QByteArray> pieces;
    // A stream that breaks with this kind after its pieces, as a cut connection does.
    std::optional<HttpError::Kind> failureAfterPieces;
    // The call waits until the test releases held calls (or the caller cancels).
    bool held = false;

    static FakeHttpAnswer status(int status, QByteArray body = {}, HttpHeaders headers = {})
    {
        FakeHttpAnswer answer;
        answer.response.status = status;
        answer.response.body = std::move(body);
        answer.response.headers = std::move(headers);
        return answer;
    }

    static FakeHttpAnswer json(QByteArray body, int status = 200)
    {
        return FakeHttpAnswer::status(status, std::move(body), {{"Content-Type", "application/json"}});
    }

    static FakeHttpAnswer error(HttpError::Kind kind)
    {
        FakeHttpAnswer answer;
        answer.failure = kind;
        return answer;
    }
};
