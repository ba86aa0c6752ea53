/*
 * Sends reads through a chosen read server, with fallbacks, and everything else straight to the
 * request's own URL. Both send and open run dispatch, which differs only in whether the body is
 * read before the answer is returned. It calls prepare first, because the routing rules look at
 * the final URL and headers. Routed attempts go one after another, and when all fail the request
 * goes to its own URL. The outcome also updates the read base held in ApiConfig, which later
 * requests share.
 */
#include "app/services/server_access/routing_http_client.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_time_limit.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/system/system_clock.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/services/server_access/read_server_rule.h"
#include "app/utils/async/clock.h"
#include "app/utils/network/network_url_sanitizer.h"

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

using Stream = std::unique_ptr<HttpStream>;

int statusOf(const Stream &answer)
{
    return answer->status();
}

const HttpHeaders &headersOf(const Stream &answer)
{
    return answer->headers();
}

// Statuses that send a routed read on to the next server.
bool triesNextServer(int status)
{
    // Other client errors, such as 400, 401 or 403, are not listed, so they go back to the caller
    // from the first server that gives them.
    return status == 404 || status == 408 || status == 429 || status >= 500;
}

// Keeps scheme, host and any explicit port, and drops path, query and user information:
// host:8443/api/books?page=2 becomes host:8443 with its scheme.
QString originOf(const QUrl &url)
{
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin.toString(QUrl::FullyEncoded);
}

} // namespace

RoutingHttpClient::RoutingHttpClient(
    std::unique_ptr<HttpClient> inner, Context context, std::chrono::milliseconds attemptTimeout)
    : m_inner(std::move(inner))
    , m_context(context)
    , m_attemptTimeout(attemptTimeout)
{
}

std::unique_ptr<RoutingHttpClient> RoutingHttpClient::create(
    Context context, std::unique_ptr<HttpClient> transport, AccountSecurityClient::SessionStores stores)
{
    if (!transport)
        transport = std::make_unique<QtHttpClient>();
    // The security client sits beneath the routing, so it examines the answer of each attempt.
    // Mark mode lets a restricted answer come back with a header that dispatch can test, instead
    // of an exception.
    auto security = std::make_unique<AccountSecurityClient>(
        std::move(transport), RestrictionMode::Mark, context.api, std::move(stores));
    return std::make_unique<RoutingHttpClient>(std::move(security), context);
}

QCoro::Task<HttpResponse> RoutingHttpClient::send(HttpRequest request)
{
    return dispatch<HttpResponse>(std::move(request));
}

QCoro::Task<std::unique_ptr<HttpStream>> RoutingHttpClient::open(HttpRequest request)
{
    return dispatch<Stream>(std::move(request));
}

QCoro::Task<HttpRequest> RoutingHttpClient::prepare(HttpRequest request)
{
    const ApiConfig &api = m_context.api;
    const QUrl moved
        = api.primaryServerUri(NetworkUrlSanitizer(api.settings().primaryBaseUrl, api.settings().legacyDomain)
                                   .migrateLegacyAppUri(request.url));
    // Copying through the rule also drops the credentials if the new URL is plain HTTP.
    if (moved != request.url)
        request = readServerRule::copyRequest(request, moved);

    const bool appOrigin = api.isAppOrigin(request.url);
    const bool secureAppOrigin = appOrigin && request.url.scheme() == u"https";
    if (appOrigin && !secureAppOrigin) {
        // The back end's plain-HTTP twin never sees the session or the device.
        request = readServerRule::copyRequest(request, request.url);
    }
    if (appOrigin) {
        // Only the cached country is used, so a request never waits for a detection; a header set
        // by the caller wins.
        if (const std::optional<QString> country = m_context.region.cachedCountryCode())
            request.headers.setIfAbsent("X-Client-Country", country->toUtf8());
    }
    // Requests without an authorization header carry no added identifiers. If the identifiers
    // cannot be stored, the exception leaves through here and the request is not sent.
    if (secureAppOrigin && request.headers.contains("authorization")) {
        QCoro::Task<std::map<QString, QString>> building = m_context.deviceIds.buildIdentityHeaders();
        const std::map<QString, QString> identity = co_await std::move(building);
        for (const auto &[name, value] : identity)
            request.headers.setIfAbsent(name.toUtf8(), value.toUtf8());
    }
    co_return request;
}

template<typename Answer>
QCoro::Task<Answer> RoutingHttpClient::sendDirect(HttpRequest request)
{
    if constexpr (std::is_same_v<Answer, HttpResponse>)
        return m_inner->send(std::move(request));
    else
        return m_inner->open(std::move(request));
}

template<typename Answer>
QCoro::Task<Answer> RoutingHttpClient::dispatch(HttpRequest input)
{
    QCoro::Task<HttpRequest> preparing = prepare(std::move(input));
    HttpRequest request = co_await std::move(preparing);
    ApiConfig &api = m_context.api;

    std::optional<QUrl> routed;
    const QByteArray method = request.method.toUpper();
    // Other methods are never routed, so a request that changes data is not repeated on several
    // servers.
    if (method == "GET" || method == "HEAD") {
        const QUrl target = api.routeReadUri(request.url);
        if (target != request.url && readServerRule::canSendToReadServer(request, target))
            routed = target;
    }
    if (!routed) {
        QCoro::Task<Answer> sending = sendDirect<Answer>(std::move(request));
        Answer answer = co_await std::move(sending);
        co_return answer;
    }

    QList<QUrl> attempts {*routed};
    // Fallbacks pass the same rule as the first target: for a request with credentials, a plain
    // HTTP fallback is left out.
    for (const QUrl &fallback : api.regionalReadFallbacks(*routed)) {
        if (readServerRule::canSendToReadServer(request, fallback))
            attempts.append(fallback);
    }
    for (qsizetype index = 0; index < attempts.size(); ++index) {
        // The attempt limit covers the response head only: a large body may take as long as it needs.
        Stream stream;
        // Each copy starts from the prepared request, so headers dropped for a plain HTTP server
        // are back for the next HTTPS one. Exceptions other than HttpError end the loop and reach
        // the caller.
        try {
            QCoro::Task<Stream> opening = openWithin(
                *m_inner, m_context.clock, m_attemptTimeout, readServerRule::copyRequest(request, attempts[index]));
            stream = co_await std::move(opening);
        } catch (const HttpError &) {
            continue; // timed out or unreachable: the next server
        }
        const int status = statusOf(stream);
        // A restricted answer is final whatever its status: it must not be tried on another server.
        if (!headersOf(stream).contains(AccountSecurityClient::kRestrictionHeader) && triesNextServer(status))
            continue; // dropping the stream ends its body
        std::optional<Answer> answer;
        // A full read takes place inside the attempt, so a body that breaks off can still move on
        // to the next server. An opened stream is handed over after its head, and later failures
        // are the caller's.
        if constexpr (std::is_same_v<Answer, HttpResponse>) {
            try {
                QCoro::Task<QByteArray> reading = stream->readAll();
                QByteArray body = co_await std::move(reading);
                answer.emplace(HttpResponse {status, stream->headers(), std::move(body), stream->url()});
            } catch (const HttpError &) {
                continue; // the body broke off: the next server
            }
        } else {
            answer.emplace(std::move(stream));
        }
        // If the first server gives 503 and the second 200, the second's origin is selected for
        // later reads; had the second given 403, that answer would be returned without selecting
        // it.
        if (index > 0 && status < 400)
            api.selectReadBaseUrl(originOf(attempts[index]));
        co_return std::move(*answer);
    }

    // No attempt gave a final answer, so the selection is dropped and the request's own URL is
    // tried without the attempt limit. Whatever comes back, an error status or an exception
    // included, is the result.
    api.clearReadBaseSelection();
    QCoro::Task<Answer> sending = sendDirect<Answer>(readServerRule::copyRequest(request, request.url));
    Answer answer = co_await std::move(sending);
    co_return answer;
}
