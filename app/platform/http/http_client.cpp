/*
 * Builds the convenience calls on top of the virtual send(). Each one packs its arguments into an
 * HttpRequest and returns the task that send() gives, so timeouts, errors and cancellation behave
 * exactly as in the implementing client. The helpers leave the request's time limit, token and
 * redirect mode at their defaults; a caller who needs others fills in an HttpRequest and calls
 * send() itself.
 */
#include "app/platform/http/http_client.h"

namespace {

HttpRequest makeRequest(QByteArray method, QUrl url, QByteArray body, HttpHeaders headers)
{
    HttpRequest request(std::move(method), std::move(url), std::move(body));
    request.headers = std::move(headers);
    return request;
}

} // namespace

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpHeaders headers)
{
    return send(makeRequest("GET", std::move(url), {}, std::move(headers)));
}

QCoro::Task<HttpResponse> HttpClient::head(QUrl url, HttpHeaders headers)
{
    return send(makeRequest("HEAD", std::move(url), {}, std::move(headers)));
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, QByteArray body, HttpHeaders headers)
{
    return send(makeRequest("POST", std::move(url), std::move(body), std::move(headers)));
}

QCoro::Task<HttpResponse> HttpClient::put(QUrl url, QByteArray body, HttpHeaders headers)
{
    return send(makeRequest("PUT", std::move(url), std::move(body), std::move(headers)));
}

QCoro::Task<HttpResponse> HttpClient::patch(QUrl url, QByteArray body, HttpHeaders headers)
{
    return send(makeRequest("PATCH", std::move(url), std::move(body), std::move(headers)));
}

// Not called "delete" because that is a reserved word in C++; the method sent is still DELETE.
QCoro::Task<HttpResponse> HttpClient::deleteResource(QUrl url, HttpHeaders headers)
{
    return send(makeRequest("DELETE", std::move(url), {}, std::move(headers)));
}
