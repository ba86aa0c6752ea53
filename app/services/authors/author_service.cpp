/*
 * Gets author circles and portraits over the shared HTTP chain, turning network and parsing
 * failures into an empty optional that the calling coroutine interprets. For circles the country
 * is settled first, then the server is asked, and only a failed request leads to the books on the
 * device. For portraits the name becomes a cache key, and the encyclopedia is asked only when
 * m_avatars has no entry for it. The service must outlive its running coroutines, since they use
 * its members again after a wait.
 */
#include "app/services/authors/author_service.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/articles/article_service.h"
#include "app/services/server_access/network_region_service.h"
#include "app/utils/authors/author_catalog_fallback.h"
#include "app/utils/json/json.h"
#include "app/utils/network/url_encoding.h"

#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

AuthorService::AuthorService(Context context, std::shared_ptr<HttpClient> chain)
    : m_context(std::move(context))
    , m_client(std::move(chain))
{
    // A detector given by the context wins. Otherwise the lambda shares ownership of the region
    // service, so copying the function, as detectCountryCode does, keeps that object alive during
    // the wait.
    if (!m_context.detectCountry) {
        auto region = std::make_shared<NetworkRegionService>();
        m_context.detectCountry = [region]() { return region->detectCountryCode(false); };
    }
}

AuthorService::~AuthorService() = default;

ArticleService &AuthorService::articles()
{
    return ArticleService::instance();
}

QCoro::Task<std::optional<QString>> AuthorService::detectCountryCode()
{
    const CountryDetector detect = m_context.detectCountry; // the caller may replace the service meanwhile
    QCoro::Task<std::optional<QString>> detecting = detect();
    const std::optional<QString> country = co_await std::move(detecting);
    co_return country;
}

QCoro::Task<AuthorCirclesResponse> AuthorService::fetchAuthorCircles(
    std::optional<QString> category, int count, QList<BookModel> books, int seed)
{
    // Stays empty when detection throws, so a failed lookup is handled like an unknown country
    // instead of ending the call.
    std::optional<QString> country;
    try {
        QCoro::Task<std::optional<QString>> detecting = detectCountryCode();
        country = co_await std::move(detecting);
    } catch (const std::exception &) {
    }
    // Trimming and upper-casing make " cn " count as China. An unknown country gives false here,
    // so the server is still asked, only without the country parameter.
    const bool forChina = country && country->trimmed().toUpper() == u"CN"_s;
    QCoro::Task<std::optional<AuthorCirclesResponse>> requesting = requestCircles(category, count, seed, forChina);
    const std::optional<AuthorCirclesResponse> answered = co_await std::move(requesting);
    if (answered)
        co_return *answered;
    // China and an unknown region never see circles built on the device.
    if (forChina || !country || country->trimmed().isEmpty())
        co_return AuthorCirclesResponse::empty();
    co_return localAuthorCircles(count, books, seed, category);
}

QCoro::Task<std::optional<AuthorCirclesResponse>> AuthorService::requestCircles(
    std::optional<QString> category, int count, int seed, bool forChina)
{
    QUrl url(m_context.routing.api.apiUrl(kCirclesPath));
    // Encoded by hand, so "&", "=" and "+" in a category stay inside its value.
    QStringList query;
    // A blank category adds no parameter. Category "A&B", count 18 and seed 7 give
    // "category=A%26B&count=18&seed=7", followed by "&country=CN" for China.
    const QString scope = category.value_or(QString()).trimmed();
    if (!scope.isEmpty())
        query += u"category="_s + encodeUriComponent(scope);
    query += u"count="_s + QString::number(count);
    query += u"seed="_s + QString::number(seed);
    if (forChina)
        query += u"country=CN"_s;
    url.setQuery(query.join(u'&'), QUrl::StrictMode);
    HttpRequest request("GET", url);
    request.headers.set("Accept", "application/json");
    const std::shared_ptr<HttpClient> client = m_client; // stays open while this waits
    try {
        QCoro::Task<HttpResponse> sending = sendWithin(*client, m_context.routing.clock, kCirclesTimeout, request);
        const HttpResponse response = co_await std::move(sending);
        if (response.status != 200)
            co_return std::nullopt;
        // An unreadable body or a root that is not an object counts as a failure, just like a
        // status other than 200, so the caller can fall back.
        const std::optional<ordered_json> root = json::parseBody(response);
        if (!root || !root->is_object())
            co_return std::nullopt;
        co_return AuthorCirclesResponse::fromJson(*root);
    } catch (const std::exception &) {
        co_return std::nullopt; // a failure or time-out: the caller's fallback answers
    }
}

// Gives the synchronous builder an awaitable form; it sends no request.
QCoro::Task<AuthorCirclesResponse> AuthorService::buildLocalAuthorCircles(
    int count, QList<BookModel> books, int seed, std::optional<QString> category)
{
    co_return localAuthorCircles(count, books, seed, category);
}

QCoro::Task<std::optional<QString>> AuthorService::resolveAuthorAvatar(QString name)
{
    // The canonical form lets spellings that reduce to the same name share one cache entry. When
    // there is none the trimmed name serves, and a blank name ends without a request or an entry.
    QString key = AuthorCatalogFallback::canonicalize(name);
    if (key.isEmpty())
        key = name.trimmed();
    if (key.isEmpty())
        co_return std::nullopt;
    // The cached value is itself optional: an entry holding none is a remembered miss and is
    // returned as such, while a missing entry leads to a request.
    if (const auto cached = m_avatars.constFind(key); cached != m_avatars.constEnd()) {
        const std::optional<QString> avatar = *cached;
        co_return avatar;
    }
    QCoro::Task<std::optional<QString>> requesting = requestAvatar(key);
    const std::optional<QString> avatar = co_await std::move(requesting);
    m_avatars.insert(key, avatar);
    co_return avatar;
}

QCoro::Task<std::optional<QString>> AuthorService::requestAvatar(QString key)
{
    // Without an HTTPS base that has a host nothing is sent; the caller then remembers this as a
    // miss.
    const QUrl base(m_context.encyclopediaBaseUrl);
    if (base.scheme() != u"https"_s || base.host().isEmpty())
        co_return std::nullopt;
    // The name is one path segment, encoded as encodeURIComponent does.
    const QString segment = encodePathSegment(key);
    // The path constant begins with a slash, so the base is expected to end without one.
    const QUrl url(m_context.encyclopediaBaseUrl + kSummaryPath + segment, QUrl::StrictMode);
    HttpRequest request("GET", url);
    request.headers.set("Accept", "application/json");
    const std::shared_ptr<HttpClient> client = m_client;
    try {
        QCoro::Task<HttpResponse> sending = sendWithin(*client, m_context.routing.clock, kAvatarTimeout, request);
        const HttpResponse response = co_await std::move(sending);
        if (response.status != 200)
            co_return std::nullopt;
        const std::optional<ordered_json> root = json::parseBody(response);
        if (!root || !root->is_object())
            co_return std::nullopt;
        // Each level is checked for presence and type before it is read, so an article without a
        // picture gives none by a plain return, not through an exception.
        const auto thumbnail = root->find("thumbnail");
        if (thumbnail == root->end() || !thumbnail->is_object())
            co_return std::nullopt;
        const auto source = thumbnail->find("source");
        if (source == thumbnail->end() || !source->is_string())
            co_return std::nullopt;
        const QString address = QString::fromStdString(source->get<std::string>()).trimmed();
        if (address.isEmpty())
            co_return std::nullopt;
        co_return address;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}
