/*
 * Reads, creates and updates articles over the back end's HTTP interface. Each operation builds
 * its request and passes it to one sending method, which takes the shared client, so after
 * dispose() a new request throws while those under way finish. Replies with a single article go
 * through one decoder, and an article fetched alone is also handed to the offline cache. Tokens
 * differ by operation: a single fetch asks the user service and can refresh, creation gets its
 * token from the caller, an update reads the token store, and lists and read marks set none.
 * Failures reach the caller as exceptions, except for read marks, which are only logged.
 */
#include "app/services/articles/article_service.h"

#include "app/config/api_config.h"
#include "app/models/articles/article_texts.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/account/user_service.h"
#include "app/services/articles/article_list_decoder.h"
#include "app/storage/token_store.h"
#include "app/utils/errors/diagnostic_sanitizer.h"
#include "app/utils/errors/user_error.h"
#include "app/utils/network/url_encoding.h"
#include "app/utils/text/content_text.h"
#include "engine/thread_hand_off.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kSnippetLength = 200;

// The limit applies after trimming and excludes the dots, so a cut text is 203 characters long and
// one of exactly 200 stays whole.
QString cutSnippet(const QString &text)
{
    const QString trimmed = contentText::trimmed(text);
    if (trimmed.size() > kSnippetLength)
        return trimmed.left(kSnippetLength) + u"..."_s;
    return trimmed;
}

// None when the body does not parse or holds no article object. Callers that already accepted the
// status treat this as success without an article, not as an error.
std::optional<ArticleModel> articleFromReply(const QByteArray &body)
{
    const std::optional<ordered_json> root = ArticleListDecoder::parseReply(body);
    const ordered_json *object = root ? ArticleListDecoder::articleObject(*root) : nullptr;
    if (!object)
        return std::nullopt;
    return ArticleModel::fromJson(*object);
}

void setJsonHeaders(HttpRequest &request, const std::optional<QString> &token)
{
    request.headers.set("Accept", "application/json");
    request.headers.set("Content-Type", "application/json");
    // Without a token the request goes out with no Authorization header at all, rather than with
    // an empty bearer.
    if (token && !token->isEmpty())
        request.headers.set("Authorization", "Bearer " + token->toUtf8());
}

QString statusText(int status)
{
    return QString::number(status);
}

// The trimmed identifier, or none when it is blank or is "." or "..", which no encoding keeps inside their path
// segment (the URL layer turns "%2E%2E" back into "..").
std::optional<QString> pathArticleId(const QString &articleId)
{
    const QString id = contentText::trimmed(articleId);
    if (id.isEmpty() || id == u"." || id == u"..")
        return std::nullopt;
    return id;
}

std::optional<QString> nonBlankToken(const std::optional<QString> &token)
{
    if (!token || contentText::isBlank(*token))
        return std::nullopt;
    return token;
}

} // namespace

// The client and the cache are built from m_context, not from the moved-from parameter. Members
// are initialized in the order the class declares them, so m_context must stay declared ahead of
// both. A null user service selects the process's instance.
ArticleService::ArticleService(Context context, UserService *userService, std::unique_ptr<HttpClient> transport)
    : m_context(std::move(context))
    , m_user(userService ? userService : &UserService::instance())
    , m_client(
          RoutingHttpClient::create(m_context.routing, std::move(transport), {m_context.preferences, m_context.tokens}))
    , m_cache(std::make_shared<ArticleOfflineCache>(
          m_context.routing.clock, m_context.preferences, m_context.snapshots, m_context.thumbnails))
{
}

ArticleService::~ArticleService() = default;

// Drops only the service's own reference to the client. A second call does nothing more, and cache
// work already started goes on.
void ArticleService::dispose()
{
    m_client.reset();
}

// Throws instead of returning null, so the senders need no check of their own; a closed service
// looks to them like a network failure.
std::shared_ptr<HttpClient> ArticleService::client() const
{
    if (!m_client)
        throw HttpError(HttpError::Kind::Network, QStringLiteral("the article service is closed"));
    return m_client;
}

QUrl ArticleService::articleUrl(const QString &articleId, const QString &suffix) const
{
    // The identifier comes from outside: one path segment, whatever it holds.
    return QUrl(m_context.routing.api.apiUrl(kArticlesPath + u'/' + encodePathSegment(articleId) + suffix));
}

QCoro::Task<HttpResponse> ArticleService::sendArticleRequest(HttpRequest request)
{
    const std::shared_ptr<HttpClient> http = client(); // stays open while this waits, even past dispose()
    QCoro::Task<HttpResponse> sending = http->send(std::move(request));
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

QCoro::Task<QList<ArticleModel>> ArticleService::fetchArticles(int take, ListQuery query)
{
    try {
        QStringList items {u"take="_s + QString::number(take)};
        // A skip of zero or less is left out. A take of 8 with type "news" and nothing else gives
        // "take=8&type=news".
        if (query.skip && *query.skip > 0)
            items << u"skip="_s + QString::number(*query.skip);
        if (query.includeContent)
            items << u"includeContent=true"_s;
        // The pairs hold pointers into query, which the coroutine owns by value. Encoding each
        // value keeps an "&" or "=" inside it from starting another parameter.
        for (const auto &[key, value] : {std::pair {u"slug", &query.categorySlug}, std::pair {u"type", &query.type},
                 std::pair {u"author", &query.author}}) {
            if (*value && !(*value)->isEmpty())
                items << QString::fromUtf16(key) + u'=' + encodeUriComponent(**value);
        }
        QUrl url(m_context.routing.api.apiUrl(kArticlesPath));
        url.setQuery(items.join(u'&'));
        HttpRequest request("GET", url);
        request.headers.set("Accept", "application/json");
        request.timeout = kRequestTimeout;
        QCoro::Task<HttpResponse> sending = sendArticleRequest(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        // Only 200 counts as a list. The status goes into the error twice: at the end of the
        // user's text and as a separate detail.
        if (response.status != 200)
            throw UserError(
                ArticleTexts::fetchArticlesFailed + statusText(response.status), statusText(response.status));

        // Decoding and reading 200 articles with content takes longer than a frame; no more are read than asked for.
        QCoro::Task<QList<ArticleModel>> decoding = threadHandOff::run(
            [body = response.body, take]() { return ArticleListDecoder::decode(body, std::max(take, 1)); });
        // The decoding works on its own copies of the body and the limit. A take of zero or less
        // still lets one article through, because the limit is raised to 1.
        const QList<ArticleModel> articles = co_await decoding;
        co_return articles;
    } catch (const std::exception &error) {
        // Logged here and thrown on, so the caller must still handle it.
        qWarning().noquote() << "fetchArticles error:" << error.what();
        throw;
    }
}

QCoro::Task<QList<ArticleModel>> ArticleService::fetchArticlesByType(QString type)
{
    QCoro::Task<QList<ArticleModel>> fetching = fetchArticles(8, {.type = std::move(type)});
    const QList<ArticleModel> articles = co_await std::move(fetching);
    co_return articles;
}

QCoro::Task<QList<ArticleModel>> ArticleService::fetchArticlesByAuthor(QString author)
{
    QCoro::Task<QList<ArticleModel>> fetching = fetchArticles(24, {.author = std::move(author)});
    const QList<ArticleModel> articles = co_await std::move(fetching);
    co_return articles;
}

QCoro::Task<std::optional<ArticleModel>> ArticleService::fetchArticle(QString articleId)
{
    // A default token: this form gives the caller no handle for cancelling.
    QCoro::Task<std::optional<ArticleModel>> fetching = fetchArticleWithin(std::move(articleId), CancellationToken());
    const std::optional<ArticleModel> article = co_await std::move(fetching);
    co_return article;
}

QCoro::Task<std::optional<ArticleModel>> ArticleService::fetchArticleWithin(
    QString articleId, CancellationToken cancellation)
{
    const std::optional<QString> id = pathArticleId(articleId);
    if (!id)
        co_return std::nullopt;
    try {
        const QUrl url = articleUrl(*id);
        // Read before the token and the first wait. A revocation during any later wait then
        // changes the number, and the comparison after the last reply notices it; read after the
        // token, it would miss one that happened in between.
        const quint64 generation = AccountSecurityClient::revocationGeneration();
        QCoro::Task<std::optional<QString>> reading = m_user->getAuthToken();
        const std::optional<QString> token = nonBlankToken(co_await std::move(reading));
        // Builds a fresh request for each attempt, since sending consumes it. It refers to url and
        // cancellation in this coroutine's frame, so it must not be kept beyond it.
        const auto makeRequest = [&url, &cancellation](const std::optional<QString> &bearer) {
            HttpRequest request("GET", url);
            request.headers.set("Accept", "application/json");
            if (bearer)
                request.headers.set("Authorization", "Bearer " + bearer->toUtf8());
            request.timeout = kRequestTimeout;
            request.cancellation = cancellation;
            return request;
        };
        QCoro::Task<HttpResponse> sending = sendArticleRequest(makeRequest(token));
        HttpResponse response = co_await std::move(sending);
        // A restricted answer is final; any other refusal of a token sent gets one repeat with a refreshed one.
        if (response.status == 401 && token && !response.headers.contains(AccountSecurityClient::kRestrictionHeader)) {
            QCoro::Task<std::optional<QString>> refreshing = m_user->refreshAuthToken(token);
            const std::optional<QString> refreshed = nonBlankToken(co_await std::move(refreshing));
            // If refreshing yields nothing, the first 401 stays in response and is thrown below as
            // a failed fetch. A 401 to the repeat ends the same way, as there is no loop.
            if (refreshed) {
                QCoro::Task<HttpResponse> repeating = sendArticleRequest(makeRequest(refreshed));
                response = co_await std::move(repeating);
            }
        }
        // Checked before the status, so after a revocation even a failed reply ends as none and
        // not as an error, and nothing of it is cached.
        if (AccountSecurityClient::revocationGeneration() != generation)
            co_return std::nullopt; // the answer belongs to a sign-in revoked meanwhile
        if (response.status != 200)
            throw UserError(
                ArticleTexts::fetchArticleFailed + statusText(response.status), statusText(response.status));
        std::optional<ArticleModel> article = articleFromReply(response.body);
        // The caller gets the article without waiting for the cache write. A 200 without an
        // article object returns none and leaves the cache as it was.
        if (article)
            m_cache->startCacheArticle(*article);
        co_return article;
    } catch (const OperationCancelled &) {
        // Stands before the general handler so that a cancelled fetch reaches the caller without a
        // warning in the log.
        throw;
    } catch (const std::exception &error) {
        qWarning().noquote() << "fetchArticle error:" << error.what();
        throw;
    }
}

QCoro::Task<> ArticleService::recordRead(QString articleId)
{
    const std::optional<QString> id = pathArticleId(articleId);
    if (!id)
        co_return;
    try {
        HttpRequest request("POST", articleUrl(*id, u"/read"_s));
        request.headers.set("Accept", "application/json");
        QCoro::Task<HttpResponse> sending = sendArticleRequest(std::move(request));
        // The reply's status is not looked at: a refused read mark ends like an accepted one, and
        // only an exception is logged.
        co_await std::move(sending);
    } catch (const std::exception &error) {
        qWarning().noquote() << "recordRead error:" << error.what();
    }
}

QCoro::Task<std::optional<ArticleModel>> ArticleService::createArticle(
    QString title, QString contentJson, QString thumbnailUrl, QString accessToken)
{
    // Checked before anything is built or sent, so a blank token costs no request.
    if (contentText::isBlank(accessToken))
        throw AuthRequiredException(ArticleTexts::authorizationRequired);
    ordered_json body = ordered_json::object();
    body["title"] = title;
    body["contentJson"] = contentJson;
    body["isActive"] = true;
    if (!contentText::isBlank(thumbnailUrl))
        body["thumbnailUrl"] = normalizeMediaPath(contentText::trimmed(thumbnailUrl));
    HttpRequest request("POST", QUrl(m_context.routing.api.apiUrl(kArticlesPath)));
    setJsonHeaders(request, accessToken);
    request.body = QByteArray::fromStdString(json::compact(body));

    QCoro::Task<HttpResponse> sending = sendArticleRequest(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    // An accepted creation can still return none, when the reply holds no article object. Failure
    // is reported by exception alone, so callers must not take none for one.
    if (response.status == 200 || response.status == 201 || response.status == 204) {
        std::optional<ArticleModel> created = articleFromReply(response.body);
        co_return created;
    }
    // Its own exception type lets the caller tell a missing sign-in from other failures. The
    // server's text is left out here, unlike in the error below.
    if (response.status == 401 || response.status == 403)
        throw AuthRequiredException(ArticleTexts::authorizationRequired, statusText(response.status));
    throw UserError(ArticleTexts::createArticleFailed + statusText(response.status) + u' ' + snippetText(response.body),
        statusText(response.status));
}

QCoro::Task<std::optional<QString>> ArticleService::readStoredToken()
{
    // Reads the token as stored, with no refresh. If there is none, the update is sent without an
    // Authorization header.
    return TokenStore::accessTokenOf(m_context.tokens);
}

QCoro::Task<std::optional<ArticleModel>> ArticleService::updateArticleContent(ContentUpdate update)
{
    const std::optional<QString> checkedId = pathArticleId(update.id);
    // Throws where the fetch returns none, because none is also the result of an accepted update
    // whose reply holds no article.
    if (!checkedId)
        throw UserError(ArticleTexts::articleIdMissing);
    const QString id = *checkedId;
    QCoro::Task<std::optional<QString>> reading = readStoredToken();
    const std::optional<QString> token = co_await std::move(reading);

    ordered_json body = ordered_json::object();
    // The trimmed identifier, the same one the addresses below are built from, so path and body
    // agree.
    body["id"] = id;
    body["title"] = contentText::trimmed(update.title);
    body["contentJson"] = update.contentJson;
    body["isActive"] = update.isActive;
    // Adds an optional field only when it has text: a blank value leaves its key out of the body
    // instead of sending an empty string. Media fields also have their path normalized.
    const auto addTrimmed = [&body](const char *key, const std::optional<QString> &value, bool mediaPath) {
        if (!value || contentText::isBlank(*value))
            return;
        const QString trimmed = contentText::trimmed(*value);
        body[key] = mediaPath ? normalizeMediaPath(trimmed) : trimmed;
    };
    addTrimmed("summary", update.summary, false);
    addTrimmed("thumbnailUrl", update.thumbnailUrl, true);
    addTrimmed("coverImageUrl", update.coverImageUrl, true);
    addTrimmed("author", update.author, false);
    addTrimmed("tags", update.tags, false);
    addTrimmed("contentTags", update.contentTags, false);
    const QByteArray payload = QByteArray::fromStdString(json::compact(body));

    // Older back ends take the content on other methods or under "/content": 404 and 405 send it on to the next.
    const QUrl item = articleUrl(id);
    const QUrl content = articleUrl(id, u"/content"_s);
    const std::pair<QByteArray, QUrl> tries[] = {{"PUT", item}, {"PATCH", item}, {"PUT", content}, {"PATCH", content}};
    // Declared outside the loop so that the error after it can report the latest reply. Four 404
    // answers end as an error with 404; 405 and then 500 stop after two requests and report 500.
    HttpResponse last;
    for (const auto &[method, url] : tries) {
        // The payload is reused for each attempt, but the request is new because sending moves it
        // away.
        HttpRequest request(method, url, payload);
        setJsonHeaders(request, token);
        QCoro::Task<HttpResponse> sending = sendArticleRequest(std::move(request));
        last = co_await std::move(sending);
        const int status = last.status;
        if (status == 200 || status == 201 || status == 202 || status == 204) {
            std::optional<ArticleModel> updated = articleFromReply(last.body);
            co_return updated;
        }
        // Ends the attempts at once: a refusal of the user is not taken as a sign that another
        // method or path is wanted.
        if (status == 401 || status == 403) {
            throw AuthRequiredException(ArticleTexts::editNotPermittedPrefix + statusText(status)
                    + ArticleTexts::editNotPermittedSuffix + snippetText(last.body),
                statusText(status));
        }
        if (status != 404 && status != 405)
            break;
    }
    throw UserError(ArticleTexts::updateArticleFailed + statusText(last.status) + u' ' + snippetText(last.body),
        statusText(last.status));
}

QString ArticleService::safeBodySnippet(const QByteArray &body)
{
    return cutSnippet(QString::fromUtf8(body));
}

QString ArticleService::snippetText(const QByteArray &body) const
{
    // Server text reaches the user and the logs only with its addresses and paths masked.
    const QString sanitized = DiagnosticSanitizer(m_context.routing.api.primaryBaseUrl())
                                  .sanitizeDiagnosticText(contentText::trimmed(QString::fromUtf8(body)));
    // Cut only after masking. Cutting first could split an address at the 200th character and
    // leave a piece the sanitizer no longer recognizes.
    return cutSnippet(sanitized);
}

// Brings a media path into the form sent to the back end. The order matters: quotes come off first
// so that the prefixes stand at the front, then backslashes become slashes, which the prefix
// checks look for. A quoted "~\img\a.png" becomes ~/img/a.png and then /img/a.png.
QString ArticleService::normalizeMediaPath(const QString &path)
{
    QString text = contentText::trimmed(path);
    if (text.isEmpty())
        return text;
    // The length check keeps a lone quote mark from being taken as both ends of a pair.
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
        text = contentText::trimmed(text.mid(1, text.size() - 2));
    text.replace(u'\\', u'/');
    // Only the tilde goes, so the path keeps its leading slash.
    if (text.startsWith(u"~/"))
        text.remove(0, 1);
    // Runs before the next check, so "./wwwroot/a.png" loses both prefixes and becomes "/a.png".
    if (text.startsWith(u"./"))
        text.remove(0, 2);
    // The 8 characters of "wwwroot/", in any letter case, are replaced by one slash.
    if (text.startsWith(u"wwwroot/", Qt::CaseInsensitive))
        text.replace(0, 8, QStringLiteral("/"));
    return text;
}
