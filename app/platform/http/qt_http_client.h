#pragma once

#include "app/platform/http/http_client.h"
#include "app/platform/http/http_client_options.h"

#include <memory>

class QtHttpExchange;

// The HttpClient over Qt Network. Its QNetworkAccessManager belongs to the thread that made the client: make
// one client per thread. Follows up to five redirects of GET and HEAD (and a 303 after any method), never
// from https to http, and drops credentials when a redirect leaves the origin; a request that asks to have
// redirects returned gets the 3xx itself. Streams it hands out must not outlive it.
class QtHttpClient final : public HttpClient {
public:
    explicit QtHttpClient(HttpClientOptions options = HttpClientOptions::processDefaults());
    ~QtHttpClient() override;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override;

    const HttpClientOptions &options() const { return m_options; }

    // Loads the TLS back end and the system's default configuration on a worker thread, once per process, so the
    // first https request does not pay for it on the UI thread. Requests made meanwhile wait for it as usual.
    static void prepareTlsInBackground();
    // Requests sent and not yet finished, so a test driving a fake clock can wait for the network first.
    int activeRequestCount() const;

private:
    struct Private;

    std::unique_ptr<QtHttpExchange> start(
        const HttpRequest &request, std::optional<std::chrono::milliseconds> callLimit, bool streaming) const;

    HttpClientOptions m_options;
    std::unique_ptr<Private> d;
};
