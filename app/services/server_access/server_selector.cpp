#include "app/services/server_access/server_selector.h"

#include "app/config/api_config.h"
#include "app/platform/http_time_limit.h"
#include "app/platform/qt_http_client.h"
#include "app/platform/system_clock.h"
#include "app/utils/async/first_result.h"
#include "app/utils/json/json.h"
#include "app/utils/network/url_origin.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<ordered_json> jsonObjectOf(const HttpResponse &response)
{
    std::optional<ordered_json> body
        = json::parse(std::string_view(response.body.constData(), size_t(response.body.size())));
    if (!body || !body->is_object())
        return std::nullopt;
    return body;
}

QString withoutTrailingSlashes(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

// The routing configuration must come from the primary base itself: a redirect could hand the choice of read
// servers to whoever answers elsewhere.
HttpRequest configRequest(const QString &url)
{
    HttpRequest request("GET", QUrl(url));
    request.redirects = HttpRequest::Redirects::Return;
    return request;
}

bool isHealthyPing(const ordered_json &body)
{
    if (body.value("success", ordered_json()) != true)
        return false;
    const auto role = body.find("role");
    if (role == body.end() || *role != "replica")
        return true;
    return body.value("replicaConfigured", ordered_json()) == true
        && body.value("replicaHealthy", ordered_json()) == true;
}

} // namespace

ServerSelector::ServerSelector(ApiConfig &api, Clock &clock, ClientFactory makeClient)
    : m_api(api)
    , m_clock(clock)
    , m_makeClient(std::move(makeClient))
{
}

ServerSelector &ServerSelector::instance()
{
    static SystemClock clock;
    static ServerSelector selector(ApiConfig::instance(), clock, [] { return std::make_shared<QtHttpClient>(); });
    return selector;
}

QCoro::Task<> ServerSelector::selectFastest()
{
    if (m_api.readCandidates().size() < 2) {
        m_api.clearReadBaseSelection();
        co_return;
    }
    QCoro::Task<> selection = m_pendingSelection.run([this] { return select(); });
    co_await std::move(selection);
}

QCoro::Task<> ServerSelector::select()
{
    const std::shared_ptr<HttpClient> client = m_makeClient();
    try {
        QCoro::Task<> refresh = refreshRoutingSettings(client);
        co_await std::move(refresh);

        CancellationToken abandon;
        std::vector<std::function<QCoro::Task<std::optional<QString>>()>> chains;
        for (const QString &candidate : m_api.preferredReadCandidates()) {
            QStringList chain {withoutTrailingSlashes(candidate)};
            if (const std::optional<QUrl> uri = urlOrigin::parse(candidate)) {
                for (const QUrl &fallback : m_api.regionalReadFallbacks(*uri))
                    chain.append(withoutTrailingSlashes(urlOrigin::toText(fallback)));
            }
            chains.push_back(
                [client, clock = &m_clock, chain, abandon] { return probeChain(client, *clock, chain, abandon); });
        }
        QCoro::Task<std::optional<QString>> race = firstResult<QString>(std::move(chains));
        const std::optional<QString> fastest = co_await std::move(race);
        abandon.cancel(); // pings still running are dropped with the client
        m_api.selectReadBaseUrl(fastest.value_or(m_api.primaryBaseUrl()));
    } catch (const std::exception &) {
        // Never fails: the primary base serves reads until the next selection.
        m_api.selectReadBaseUrl(m_api.primaryBaseUrl());
    }
}

QCoro::Task<> ServerSelector::refreshRoutingSettings(std::shared_ptr<HttpClient> client)
{
    const std::optional<QUrl> primary = urlOrigin::parse(m_api.primaryBaseUrl());
    if (!primary || primary->scheme() != u"https")
        co_return;
    try {
        QCoro::Task<HttpResponse> nodesCall = sendWithin(
            *client, m_clock, kConfigTimeLimit, configRequest(m_api.apiUrl(u"/api/downloads/nodes?app=zelmora")));
        const HttpResponse nodes = co_await std::move(nodesCall);
        const std::optional<ordered_json> payload = nodes.status == 200 ? jsonObjectOf(nodes) : std::nullopt;
        if (payload && payload->value("success", ordered_json()) == true) {
            const auto list = payload->find("nodes");
            if (list != payload->end() && list->is_array() && !list->empty()) {
                m_api.applyRemoteDownloadNodes(*payload);
                co_return;
            }
        }
    } catch (const std::exception &) {
        // A failed or refused nodes answer: the routing settings are asked next.
    }
    try {
        QCoro::Task<HttpResponse> routingCall
            = sendWithin(*client, m_clock, kConfigTimeLimit, configRequest(m_api.apiUrl(u"/api/network/routing")));
        const HttpResponse routing = co_await std::move(routingCall);
        const std::optional<ordered_json> payload = routing.status == 200 ? jsonObjectOf(routing) : std::nullopt;
        if (payload)
            m_api.applyRemoteRoutingSettings(*payload);
    } catch (const std::exception &) {
        // The previous configuration stays in force.
    }
}

QCoro::Task<std::optional<QString>> ServerSelector::probeChain(
    std::shared_ptr<HttpClient> client, Clock &clock, QStringList chain, CancellationToken cancellation)
{
    for (const QString &baseUrl : chain) {
        QCoro::Task<bool> probe = probeReadServer(client, clock, baseUrl, cancellation);
        const bool healthy = co_await std::move(probe);
        if (healthy)
            co_return std::optional<QString>(baseUrl);
        if (cancellation.isCancelled())
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> ServerSelector::probeReadServer(
    std::shared_ptr<HttpClient> client, Clock &clock, QString baseUrl, CancellationToken cancellation)
{
    HttpRequest request("GET", QUrl(baseUrl + u"/api/network/ping"_s));
    request.cancellation = cancellation;
    try {
        QCoro::Task<HttpResponse> call = sendWithin(*client, clock, kPingTimeLimit, std::move(request));
        const HttpResponse response = co_await std::move(call);
        if (response.status != 200)
            co_return false;
        const std::optional<ordered_json> body = jsonObjectOf(response);
        co_return body &&isHealthyPing(*body);
    } catch (const std::exception &) {
        co_return false;
    }
}
