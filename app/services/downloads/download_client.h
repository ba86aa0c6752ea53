#pragma once

#include <functional>
#include <memory>

class HttpClient;

// Makes the HTTP client of one download request, which the request closes when it ends.
using HttpClientFactory = std::function<std::unique_ptr<HttpClient>()>;

// The process's download clients: each a routing client (6 s per routed attempt) over a non-throwing account
// security client over a new platform client.
HttpClientFactory processDownloadClients();
