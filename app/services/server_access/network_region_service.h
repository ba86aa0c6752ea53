#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiConfig;
class CancellationToken;
class HttpClient;
class KvStore;
class NetworkRegionState;

// Finds the country the device connects from (ISO 3166 two letters): the back end is asked first; when it cannot
// tell, its other endpoint, its response headers and the outside geo-IP services are asked at once and the first
// country wins. Answers are cached in the shared state and in the key-value store, so a start without network
// still knows a country found within the last day. Network failures never reach the caller.
class NetworkRegionService {
public:
    static inline const QString kCacheKey = QStringLiteral("network_region_cache");
    static inline const QString kCheckedAtKey = QStringLiteral("network_region_checked_at");
    static constexpr std::chrono::seconds kSuccessLifetime {300};
    static constexpr std::chrono::seconds kQuietAfterAttempt {30};
    static constexpr std::chrono::seconds kSourceTimeLimit {3};

    struct Dependencies {
        // Sends straight to the server: no routing and no client headers.
        std::shared_ptr<HttpClient> http;
        NetworkRegionState &state;
        const ApiConfig &api;
        // Null: the process's store.
        std::shared_ptr<KvStore> store;
        // The outside geo-IP services.
        QStringList geoIpUrls;
    };

    // Over a platform client of its own, the process's state, configuration and store.
    NetworkRegionService();
    explicit NetworkRegionService(Dependencies dependencies);

    // The country from the caches while they are fresh (300 s after a success, 30 s after any attempt, unless
    // forced or a detection runs), else from a new detection; the last country of the past 24 hours when that
    // finds none.
    QCoro::Task<std::optional<QString>> detectCountryCode(bool forceRefresh = false);
    // Runs a detection, or joins the one under way.
    QCoro::Task<std::optional<QString>> detectCurrentCountryCode();
    QCoro::Task<bool> isChinaIp();
    // The process's country when detected within the last 24 hours; never starts a detection.
    static std::optional<QString> cachedCountryCode();

private:
    static QCoro::Task<std::optional<QString>> detectAndCache(Dependencies dependencies);
    static QCoro::Task<std::optional<QString>> raceSources(Dependencies dependencies, CancellationToken cancellation);
    static QCoro::Task<std::optional<QString>> detectFromBackendCountryEndpoint(
        Dependencies dependencies, QString path, CancellationToken cancellation);
    static QCoro::Task<std::optional<QString>> detectFromBackendHeaders(
        Dependencies dependencies, CancellationToken cancellation);
    static QCoro::Task<std::optional<QString>> detectFromJsonEndpoint(
        Dependencies dependencies, QString url, CancellationToken cancellation);
    std::optional<QString> offlineCountry() const;

    Dependencies m_dependencies;
};
