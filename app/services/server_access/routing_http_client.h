#pragma once

#include "app/platform/http/http_client.h"
#include "app/services/server_access/account_security_client.h"

#include <chrono>
#include <memory>

class ApiConfig;
class Clock;
class DeviceIdService;
class NetworkRegionState;

// The HTTP client through which the application talks to the back end. On every request it moves legacy and
// other back-end origins onto the primary base, adds the client headers ("X-Client-Country" while a country of
// the last day is known; "X-Device-ID" and "X-Install-ID" on signed-in HTTPS requests; headers already set are
// kept), and sends GET and HEAD of routable paths to the selected read server, then its regional fallbacks, then
// the primary base. It never repeats a request for any other reason: token refresh and the repeat after 401
// belong to the calling services. Destroying it closes the inner client.
class RoutingHttpClient final : public HttpClient {
public:
    static constexpr std::chrono::seconds kAttemptTimeout {6};

    // What the send path reads: the configuration (and its selected read base), the detected country, the
    // identity headers and the clock that times the routed attempts.
    struct Context {
        ApiConfig &api;
        NetworkRegionState &region;
        DeviceIdService &deviceIds;
        Clock &clock;

        // The process's configuration, region state, device identity and the system clock.
        static Context process();
    };

    RoutingHttpClient(
        std::unique_ptr<HttpClient> inner, Context context, std::chrono::milliseconds attemptTimeout = kAttemptTimeout);

    // The chain every service uses: a routing client over a marking AccountSecurityClient over the transport
    // (a new platform client when none is given). Services that keep a client of their own build it here.
    static std::unique_ptr<RoutingHttpClient> create(Context context = Context::process(),
        std::unique_ptr<HttpClient> transport = nullptr, AccountSecurityClient::SessionStores stores = {});
    // The process-wide client, made by create() on first use and owned by the application's services.
    static RoutingHttpClient &shared();

    HttpClient &inner() const { return *m_inner; }

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override;

private:
    QCoro::Task<HttpRequest> prepare(HttpRequest request);
    template<typename Answer>
    QCoro::Task<Answer> dispatch(HttpRequest request);
    template<typename Answer>
    QCoro::Task<Answer> sendDirect(HttpRequest request);

    std::unique_ptr<HttpClient> m_inner;
    Context m_context;
    std::chrono::milliseconds m_attemptTimeout;
};
