/*
 * Hands out the shared routing client through a shared pointer without an owner, so releasing it
 * deletes nothing.
 */
#include "app/shell/process_chain.h"

#include "app/services/server_access/routing_http_client.h"

std::shared_ptr<HttpClient> processChain()
{
    return std::shared_ptr<HttpClient>(std::shared_ptr<void>(), &RoutingHttpClient::shared());
}
