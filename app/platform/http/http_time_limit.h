#pragma once

#include "app/platform/http/http_client.h"

#include <chrono>

class Clock;

// Calls with a time limit kept by the injected clock (so tests move it by hand): when the limit passes first, the
// call is cancelled and HttpError with Kind::Timeout is thrown. Cancelling the request's own token still ends the
// call with OperationCancelled.
QCoro::Task<HttpResponse> sendWithin(
    HttpClient &client, Clock &clock, std::chrono::milliseconds limit, HttpRequest request);
// The limit covers the wait for the status and headers; the body is then read without it.
QCoro::Task<std::unique_ptr<HttpStream>> openWithin(
    HttpClient &client, Clock &clock, std::chrono::milliseconds limit, HttpRequest request);
