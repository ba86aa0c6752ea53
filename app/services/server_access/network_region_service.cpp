/*
 * Answers with a two-letter country, or none, by asking servers in turn and remembering what they
 * said. A call to detectCountryCode first tries the times held in NetworkRegionState, then goes
 * through the state's single flight to detectAndCache, so instances that share a state also share
 * a running detection. That step asks one back end endpoint alone, and races the other sources
 * only if it gives no country. The result goes to the state first and then to the key-value store,
 * from which a later launch can restore it. Each source turns its own failures into "no country".
 */
#include "app/services/server_access/network_region_service.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_time_limit.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/server_access/network_region_state.h"
#include "app/storage/prefs_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/first_result.h"
#include "app/utils/json/json.h"
#include "app/utils/network/country_code.h"

using namespace Qt::StringLiterals;

namespace {

using Source = std::function<QCoro::Task<std::optional<QString>>()>;

} // namespace

// The geo-IP list is copied here, so a later change of the settings does not reach an existing
// service.
NetworkRegionService::NetworkRegionService()
    : NetworkRegionService(Dependencies {std::make_shared<QtHttpClient>(), NetworkRegionState::process(),
        ApiConfig::instance(), nullptr, ApiConfig::instance().settings().geoIpUrls})
{
}

NetworkRegionService::NetworkRegionService(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

std::optional<QString> NetworkRegionService::cachedCountryCode()
{
    return NetworkRegionState::process().cachedCountryCode();
}

// Reads the state this instance was given, whereas cachedCountryCode reads the process's one; the
// two differ when other dependencies are passed in.
std::optional<QString> NetworkRegionService::offlineCountry() const
{
    return m_dependencies.state.cachedCountryCode();
}

QCoro::Task<std::optional<QString>> NetworkRegionService::detectCountryCode(bool forceRefresh)
{
    const NetworkRegionState &state = m_dependencies.state;
    // While a detection runs, the caches are skipped and the call joins it, even when forced, so a
    // forced call does not start a second one.
    if (!forceRefresh && !state.pendingDetection.isRunning()) {
        // After a success at 0 s, a call at 299 s gets the cached country and one at 300 s detects
        // again.
        if (state.isFresh(state.detectedAtUtcMs, kSuccessLifetime))
            co_return std::optional<QString>(state.countryCode);
        // This matters after a failed attempt: for 30 s callers get the last country of the past
        // day, or none, without new requests.
        if (state.isFresh(state.lastAttemptAtUtcMs, kQuietAfterAttempt))
            co_return offlineCountry();
    }
    QCoro::Task<std::optional<QString>> detection = detectCurrentCountryCode();
    const std::optional<QString> detected = co_await std::move(detection);
    if (detected)
        co_return detected;
    // A failed detection leaves the earlier country and its time in the state, so an answer up to
    // a day old can still be given here.
    co_return offlineCountry();
}

QCoro::Task<std::optional<QString>> NetworkRegionService::detectCurrentCountryCode()
{
    // The detection holds copies of the dependencies: another instance may join it after this one is gone.
    return m_dependencies.state.pendingDetection.run(
        [dependencies = m_dependencies] { return detectAndCache(dependencies); });
}

QCoro::Task<bool> NetworkRegionService::isChinaIp()
{
    QCoro::Task<std::optional<QString>> detection = detectCountryCode();
    const std::optional<QString> country = co_await std::move(detection);
    // An unknown country compares unequal, so a failed detection with nothing cached gives false.
    co_return country == u"CN"_s;
}

// Static and given copies, so it needs no live service. The state and the configuration are held
// by reference, though, and must outlive the detection.
QCoro::Task<std::optional<QString>> NetworkRegionService::detectAndCache(Dependencies dependencies)
{
    NetworkRegionState &state = dependencies.state;
    std::shared_ptr<KvStore> store = dependencies.store;
    if (!store) {
        QCoro::Task<PrefsStore> opening = PrefsStore::getInstance();
        const PrefsStore prefs = co_await std::move(opening);
        store = prefs.sharedStore();
    }
    // Restores the stored answer only while the state has no detection time, so a newer answer in
    // memory is not overwritten. Both values are needed, since a country without its time could
    // not be aged: one checked 23 hours ago can serve as the offline answer, one checked 25 hours
    // ago cannot.
    if (!state.detectedAtUtcMs) {
        const std::optional<QString> stored = countryCode::normalize(store->getString(kCacheKey).value_or(QString()));
        const std::optional<qint64> checkedAt = store->getInt(kCheckedAtKey);
        if (stored && checkedAt) {
            state.countryCode = stored;
            state.detectedAtUtcMs = checkedAt;
        }
    }

    // One token goes to every source, so a single cancel reaches them all.
    CancellationToken cancellation;
    QCoro::Task<std::optional<QString>> backend
        = detectFromBackendCountryEndpoint(dependencies, u"/api/network/region"_s, cancellation);
    std::optional<QString> country = co_await std::move(backend);
    // The race starts only after the first endpoint has given up, so with 3 s for each source a
    // detection without any answer spends up to about 6 s on requests.
    if (!country) {
        QCoro::Task<std::optional<QString>> race = raceSources(dependencies, cancellation);
        country = co_await std::move(race);
    }
    cancellation.cancel(); // ends the sources that lost the race

    // Read after the requests, so both lifetimes count from the end of the detection and not from
    // its start.
    const qint64 now = state.clock().nowUtcMs();
    state.lastAttemptAtUtcMs = now;
    // Only the attempt time moves on failure; the previous country keeps its own, older time.
    if (!country)
        co_return std::nullopt;
    // Set before the writes below, so readers of the state see the new country while the store is
    // still busy.
    state.countryCode = country;
    state.detectedAtUtcMs = now;
    try {
        // The country is written before its time: if this write throws, the time is skipped and an
        // older stored country does not get a newer date.
        QCoro::Task<bool> writeCountry = store->setString(kCacheKey, *country);
        co_await std::move(writeCountry);
        QCoro::Task<bool> writeTime = store->setInt(kCheckedAtKey, now);
        co_await std::move(writeTime);
    } catch (const std::exception &) {
        // The stored copy only helps a later offline start; the detection itself succeeded.
    }
    co_return country;
}

QCoro::Task<std::optional<QString>> NetworkRegionService::raceSources(
    Dependencies dependencies, CancellationToken cancellation)
{
    // The lambdas capture by value, the loop's url included, and pass copies on to the coroutines,
    // so nothing refers back to this function's locals. Three geo-IP URLs make five sources.
    std::vector<Source> sources {
        [=] { return detectFromBackendCountryEndpoint(dependencies, u"/api/client/region"_s, cancellation); },
        [=] { return detectFromBackendHeaders(dependencies, cancellation); },
    };
    for (const QString &url : dependencies.geoIpUrls)
        sources.push_back([=] { return detectFromJsonEndpoint(dependencies, url, cancellation); });
    QCoro::Task<std::optional<QString>> race = firstResult<QString>(std::move(sources));
    std::optional<QString> country = co_await std::move(race);
    co_return country;
}

QCoro::Task<std::optional<QString>> NetworkRegionService::detectFromBackendCountryEndpoint(
    Dependencies dependencies, QString path, CancellationToken cancellation)
{
    // The no-cache header asks caches on the way to check with the server, as a stored answer
    // could come from another network.
    HttpRequest request("GET", QUrl(dependencies.api.apiUrl(path)));
    request.headers.set("Accept", "application/json");
    request.headers.set("Cache-Control", "no-cache");
    request.cancellation = cancellation;
    try {
        QCoro::Task<HttpResponse> sending
            = sendWithin(*dependencies.http, dependencies.state.clock(), kSourceTimeLimit, std::move(request));
        const HttpResponse response = co_await std::move(sending);
        if (!response.isSuccess())
            co_return std::nullopt;
        const std::optional<ordered_json> body
            = json::parse(std::string_view(response.body.constData(), response.body.size()));
        if (body) {
            if (std::optional<QString> country = countryCode::fromJson(*body))
                co_return country;
        }
        // Reached when the body is not JSON or names no country; the response headers are then the
        // second chance.
        co_return countryCode::fromHeaders(response.headers);
    } catch (const std::exception &) {
        // A timeout, a broken connection or a cancelled request counts as no answer, so the
        // remaining sources can still decide.
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> NetworkRegionService::detectFromBackendHeaders(
    Dependencies dependencies, CancellationToken cancellation)
{
    // HEAD brings no body, so the country can come from the response headers alone.
    HttpRequest request("HEAD", QUrl(dependencies.api.apiUrl(u"/health")));
    request.headers.set("Cache-Control", "no-cache");
    request.cancellation = cancellation;
    try {
        QCoro::Task<HttpResponse> sending
            = sendWithin(*dependencies.http, dependencies.state.clock(), kSourceTimeLimit, std::move(request));
        const HttpResponse response = co_await std::move(sending);
        if (!response.isSuccess())
            co_return std::nullopt;
        co_return countryCode::fromHeaders(response.headers);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> NetworkRegionService::detectFromJsonEndpoint(
    Dependencies dependencies, QString url, CancellationToken cancellation)
{
    HttpRequest request("GET", QUrl(url));
    request.headers.set("Accept", "application/json");
    request.cancellation = cancellation;
    try {
        QCoro::Task<HttpResponse> sending
            = sendWithin(*dependencies.http, dependencies.state.clock(), kSourceTimeLimit, std::move(request));
        const HttpResponse response = co_await std::move(sending);
        // Stricter than the back end sources: another 2xx status is refused too, and the headers
        // are not consulted.
        if (response.status != 200)
            co_return std::nullopt;
        const std::optional<ordered_json> body
            = json::parse(std::string_view(response.body.constData(), response.body.size()));
        co_return body ? countryCode::fromJson(*body) : std::nullopt;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}
