#pragma once

#include "app/platform/http/http_error.h"
#include "app/platform/http/http_request.h"
#include "app/platform/http/http_response.h"
#include "app/platform/http/http_stream.h"
#include "app/utils/async/operation_cancelled.h"

#include <memory>
#include <qcoro/qcorotask.h>

// Every call to a server goes through one of these; services receive theirs, so tests hand them a fake or a
// client pointed at the back-end stand-in. Any status code is an answer; a call without a complete answer
// throws HttpError, and a cancelled one OperationCancelled.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Sends the request and reads the whole body.
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
    // Sends the request and returns once the status and headers are in; the body is read from the stream.
    virtual QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) = 0;

    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> head(QUrl url, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> post(QUrl url, QByteArray body, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> put(QUrl url, QByteArray body, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> patch(QUrl url, QByteArray body, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> deleteResource(QUrl url, HttpHeaders headers = {});
};
