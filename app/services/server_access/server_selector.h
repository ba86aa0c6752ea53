#pragma once

#include "app/utils/async/single_flight.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ApiConfig;
class CancellationToken;
class Clock;
class HttpClient;

// Chooses the origin that serves routable reads: refreshes the regional routing configuration from the back end,
// then pings every preferred read candidate, each followed by its regional fallbacks, and selects the first that
// answers healthy (the primary base when none does). Start-up and resume maintenance run it; concurrent callers
// share one selection.
class ServerSelector {
public:
    static constexpr std::chrono::seconds kConfigTimeLimit {1};
    static constexpr std::chrono::seconds kPingTimeLimit {3};

    // Makes the client one selection sends through, straight to the servers (no routing, no client headers);
    // the selection drops it when it ends.
    using ClientFactory = std::function<std::shared_ptr<HttpClient>()>;

    ServerSelector(ApiConfig &api, Clock &clock, ClientFactory makeClient);

    // The process's selector: the process's configuration, the system clock and platform clients.
    static ServerSelector &instance();

    // Completes once the selection is stored in the configuration; never fails.
    QCoro::Task<> selectFastest();

private:
    QCoro::Task<> select();
    QCoro::Task<> refreshRoutingSettings(std::shared_ptr<HttpClient> client);
    static QCoro::Task<std::optional<QString>> probeChain(
        std::shared_ptr<HttpClient> client, Clock &clock, QStringList chain, CancellationToken cancellation);
    static QCoro::Task<bool> probeReadServer(
        std::shared_ptr<HttpClient> client, Clock &clock, QString baseUrl, CancellationToken cancellation);

    ApiConfig &m_api;
    Clock &m_clock;
    ClientFactory m_makeClient;
    SingleFlight<> m_pendingSelection;
};
