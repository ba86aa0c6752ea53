/*
 * Supplies a factory that makes a new routing HTTP client per call.
 */
#include "app/services/downloads/download_client.h"

#include "app/services/server_access/routing_http_client.h"

HttpClientFactory processDownloadClients()
{
    return []() -> std::unique_ptr<HttpClient> { return RoutingHttpClient::create(); };
}
