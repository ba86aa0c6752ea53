/*
 * Gives the course services their common HTTP steps: building addresses, finding a token, making
 * headers and sending. A caller usually takes a url and a token, passes the token to headers, and
 * gives the result to send. An identifier that cannot be a path segment yields no url, and send
 * answers that with a 404 without using the network. The user service and the HTTP client may be
 * owned or borrowed, as the constructor decides, and dispose ends sending for good.
 */
#include "app/services/courses/course_api_client.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/account/user_service.h"
#include "app/services/server_access/device_id_service.h"
#include "app/storage/token_store.h"
#include "app/utils/network/url_encoding.h"

using namespace Qt::StringLiterals;

CourseApiClient::Context CourseApiClient::Context::process()
{
    return Context {RoutingHttpClient::Context::process()};
}

// A user service passed in is owned and wins over the context's, which is only borrowed; with
// neither, a new one is made. The context's chain is used only when no transport is given, through
// a shared_ptr that deletes nothing, so the chain must outlive this client. Initialisers read
// members set before them, so the context, the owned users, the users pointer and the client must
// be declared in that order.
CourseApiClient::CourseApiClient(
    Context context, std::unique_ptr<HttpClient> transport, std::unique_ptr<UserService> users)
    : m_context(std::move(context))
    , m_ownedUsers(users || m_context.users ? std::move(users) : std::make_unique<UserService>())
    , m_users(m_ownedUsers ? m_ownedUsers.get() : m_context.users)
    , m_client(m_context.chain && !transport
              ? std::shared_ptr<HttpClient>(std::shared_ptr<HttpClient>(), m_context.chain) // borrowed, not owned
              : std::shared_ptr<HttpClient>(RoutingHttpClient::create(
                  m_context.routing, std::move(transport), {m_context.preferences, m_context.tokens})))
{
}

CourseApiClient::~CourseApiClient() = default;

QUrl CourseApiClient::url(const QString &path) const
{
    // The path is appended as it stands, so it must already be encoded; identifiers belong in
    // urlWithId.
    return QUrl(m_context.routing.api.primaryBaseUrl() + path);
}

std::optional<QUrl> CourseApiClient::urlWithId(const QString &prefix, const QString &id, const QString &suffix) const
{
    // The identifier never adds, climbs or ends a path segment, nor starts a query or fragment: a token sent with
    // it reaches only the endpoint named here.
    if (!isPathSegment(id))
        return std::nullopt;
    // With "/api/Comments/", "42" and "/like" the path added to the base is
    // "/api/Comments/42/like". StrictMode makes a malformed address invalid instead of letting
    // QUrl correct it.
    return QUrl(m_context.routing.api.primaryBaseUrl() + prefix + encodePathSegment(id) + suffix, QUrl::StrictMode);
}

QCoro::Task<std::optional<QString>> CourseApiClient::token(bool storedFallback)
{
    QCoro::Task<std::optional<QString>> asking = m_users->getAuthToken();
    std::optional<QString> token = co_await std::move(asking);
    // An empty token counts as none, here and for the stored one, so headers never gets an empty
    // token from this method and sends no bare "Bearer ".
    if (token && !token->isEmpty())
        co_return token;
    if (!storedFallback)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> reading = TokenStore::accessTokenOf(m_context.tokens);
    std::optional<QString> stored = co_await std::move(reading);
    if (stored && !stored->isEmpty())
        co_return stored;
    co_return std::nullopt;
}

QCoro::Task<HttpHeaders> CourseApiClient::headers(QByteArray contentType, bool identity, std::optional<QString> token)
{
    HttpHeaders headers;
    headers.set("Accept", "application/json");
    headers.set("Content-Type", contentType);
    if (identity) {
        QCoro::Task<std::map<QString, QString>> building = m_context.routing.deviceIds.buildIdentityHeaders();
        const std::map<QString, QString> identityHeaders = co_await std::move(building);
        for (const auto &[name, value] : identityHeaders)
            headers.set(name.toUtf8(), value.toUtf8());
    }
    if (token)
        headers.set("Authorization", "Bearer " + token->toUtf8());
    co_return headers;
}

QCoro::Task<HttpResponse> CourseApiClient::send(QByteArray method, std::optional<QUrl> url, HttpHeaders headers,
    QByteArray body, std::optional<std::chrono::milliseconds> limit)
{
    // Tested before the client, so a missing url gives 404 even after dispose, while a real one
    // throws.
    if (!url)
        co_return notFound();
    const std::shared_ptr<HttpClient> client = m_client; // stays open while this waits
    if (!client)
        throw std::runtime_error("The course client is closed");
    HttpRequest request(std::move(method), *url, std::move(body));
    request.headers = std::move(headers);
    if (limit) {
        QCoro::Task<HttpResponse> sending = sendWithin(*client, clock(), *limit, std::move(request));
        HttpResponse response = co_await std::move(sending);
        co_return response;
    }
    QCoro::Task<HttpResponse> sending = client->send(std::move(request));
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

HttpResponse CourseApiClient::notFound()
{
    HttpResponse unsent;
    unsent.status = 404;
    return unsent;
}

bool CourseApiClient::isPathSegment(const QString &id)
{
    // Dots survive percent-encoding, so "." and ".." must be refused here; an empty identifier
    // would leave two slashes in a row. Other characters, such as the slash in "a/b", pass this
    // test and are left to encodePathSegment.
    return !id.isEmpty() && id != u"."_s && id != u".."_s;
}

void CourseApiClient::fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

void CourseApiClient::dispose()
{
    // Drops only this object's hold on the client; a send under way has its own copy, and a
    // borrowed chain is not destroyed.
    m_client.reset();
}
