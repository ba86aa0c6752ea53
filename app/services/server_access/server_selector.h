#pragma once

#include "app/services/server_access/download_server_choice.h"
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

    // Completes once the selection is stored in the configuration; never fails.
    QCoro::Task<> selectFastest();

    static constexpr std::chrono::seconds kDownloadProbeLimit {8};
    static constexpr qint64 kDownloadSampleBytes = 131072;

    // Ranks the HTTPS origins that serve the file by how fast each delivers a sample of it (all probed at once; a
    // lone candidate is taken without asking). Throws std::invalid_argument when the URL has no HTTPS candidate.
    QCoro::Task<DownloadServerChoice> selectFastestDownload(QString url);

private:
    struct DownloadProbe;

    QCoro::Task<> select();
    QCoro::Task<DownloadProbe> probeDownloadChain(int index, QString url, QStringList candidates);
    // Microseconds until the first bytes of the sample were in, or none.
    static QCoro::Task<std::optional<qint64>> probeDownload(
        std::shared_ptr<HttpClient> client, Clock &clock, QString url);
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
