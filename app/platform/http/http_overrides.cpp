/*
 * Replaces the initial values, no connection limit and 15 s idle, with 30 s for both.
 */
#include "app/platform/http/http_overrides.h"

#include "app/platform/http/http_client_options.h"

void configureHttpOverrides()
{
    using namespace std::chrono_literals;
    HttpClientOptions::setProcessTimeouts(30s, 30s);
}
