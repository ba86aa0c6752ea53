#pragma once

#include "app/config/api_config.h"
#include "app/services/account/user_service.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/storage/memory_store.h"
#include "app/storage/token_store.h"
#include "app/utils/json/json.h"
#include "tests/support/fake_clock.h"

#include <memory>

// What the session's services stand on, in memory over a fake clock: configuration, region state, device
// identity, token store and session. Fixtures inherit it and build their services over it.
struct SessionStandIn {
    explicit SessionStandIn(ApiSettings settings = {});

    UserService::Context userContext() { return {{api, region, deviceIds, clock}, session, &tokens, preferences}; }
    // A user service whose requests go to transport, which the test keeps.
    std::unique_ptr<UserService> userServiceOver(HttpClient &transport);
    // The client chain a service sends over, as the owner of the application's services builds it, over transport.
    std::shared_ptr<HttpClient> chainOver(std::unique_ptr<HttpClient> transport);
    // Stores an access token that expires `left` from now, and a refresh token.
    void signIn(std::chrono::seconds left = std::chrono::hours(1), const QString &refresh = QStringLiteral("r1"));

    FakeClock clock;
    ApiConfig api;
    NetworkRegionState region {clock};
    std::shared_ptr<MemoryStore> preferences = std::make_shared<MemoryStore>();
    DeviceIdService deviceIds {preferences, clock};
    TokenStore tokens;
    UserSession session;
};

// An unsigned token ("alg" HS256, signature "sig") carrying claims.
QString unsignedJwt(const ordered_json &claims);

// Passes every request to a client the test keeps, so a service may own its client while the test scripts it.
class SharedHttpClient final : public HttpClient {
public:
    explicit SharedHttpClient(HttpClient &target)
        : m_target(target)
    {
    }
    QCoro::Task<HttpResponse> send(HttpRequest request) override { return m_target.send(std::move(request)); }
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override
    {
        return m_target.open(std::move(request));
    }

private:
    HttpClient &m_target;
};
