#include "app/services/ai_hub/article_ai_service.h"

#include "app/config/api_config.h"
#include "app/platform/http_time_limit.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/ai_hub/article_ai_texts.h"
#include "app/storage/token_store.h"

#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// One attempt's note for the failure text: the path and the status, never the server's body.
QString attemptNote(const QString &path, int status)
{
    return path + u" ("_s + QString::number(status) + u')';
}

} // namespace

ArticleAiService::Context ArticleAiService::Context::process()
{
    return Context {RoutingHttpClient::Context::process()};
}

ArticleAiService::ArticleAiService(Context context, std::unique_ptr<HttpClient> transport)
    : m_context(std::move(context))
    , m_client(
          RoutingHttpClient::create(m_context.routing, std::move(transport), {m_context.preferences, m_context.tokens}))
{
}

ArticleAiService::~ArticleAiService() = default;

void ArticleAiService::dispose()
{
    m_client.reset();
}

QCoro::Task<HttpResponse> ArticleAiService::send(QByteArray method, QUrl url)
{
    HttpRequest request(method, url);
    request.headers.set("Accept", "application/json");
    // The token goes only to the back end's own HTTPS origins.
    if (url.scheme() == u"https"_s && m_context.routing.api.isAppOrigin(url)) {
        QCoro::Task<QString> reading = TokenStore::trimmedAccessToken(m_context.tokens);
        const QString token = co_await std::move(reading);
        if (!token.isEmpty())
            request.headers.set("Authorization", "Bearer " + token.toUtf8());
    }
    const std::shared_ptr<HttpClient> client = m_client; // stays open while this waits
    if (!client)
        throw UserError(ArticleAiTexts::startFailedPrefix + u"closed"_s);
    QCoro::Task<HttpResponse> sending = sendWithin(*client, m_context.routing.clock, kRequestTimeout, request);
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

QCoro::Task<ArticleAiStartResult> ArticleAiService::startGeneration(int count)
{
    const int articles = std::clamp(count, 1, kMaxArticles);
    QUrl url(m_context.routing.api.primaryBaseUrl() + kRunNowPath);
    QUrlQuery query;
    query.addQueryItem(u"count"_s, QString::number(articles));
    url.setQuery(query);
    QCoro::Task<HttpResponse> sending = send("POST", url);
    const HttpResponse response = co_await std::move(sending);
    if (response.status == 401 || response.status == 403)
        throw AuthRequiredException(ArticleAiTexts::startForbidden.arg(response.status));
    if (response.status == 404 || response.status == 405)
        throw UserError(ArticleAiTexts::endpointMissing);
    if (response.status < 200 || response.status >= 300)
        throw UserError(ArticleAiTexts::startFailedPrefix + attemptNote(kRunNowPath, response.status));
    const std::optional<ordered_json> root = json::parseBody(response);
    ordered_json object = root ? json::unwrapObject(*root) : ordered_json::object();
    if (const ordered_json *job = json::find(object, "job"); job && job->is_object())
        object = *job;
    ArticleAiStartResult result;
    // The first endpoint runs the job before it answers: no status word means it is done.
    result.status = ArticleAiJobStatus::fromJson(object, u"completed"_s);
    result.jobId = result.status.jobId;
    co_return result;
}

QCoro::Task<std::optional<ArticleAiJobStatus>> ArticleAiService::fetchJobStatus(QString jobId)
{
    const QString id = jobId.trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    QUrl url(m_context.routing.api.primaryBaseUrl() + kJobsPath);
    QUrlQuery query;
    query.addQueryItem(u"take"_s, u"200"_s);
    url.setQuery(query);
    QCoro::Task<HttpResponse> sending = send("GET", url);
    const HttpResponse response = co_await std::move(sending);
    if (response.status == 401 || response.status == 403)
        throw AuthRequiredException(ArticleAiTexts::statusForbidden.arg(response.status));
    if (response.status == 404 || response.status == 405)
        co_return std::nullopt;
    if (response.status < 200 || response.status >= 300)
        throw UserError(ArticleAiTexts::statusFailedPrefix + attemptNote(kJobsPath, response.status));
    const std::optional<ordered_json> root = json::parseBody(response);
    if (!root)
        throw UserError(ArticleAiTexts::statusFailedPrefix + attemptNote(kJobsPath, response.status));
    for (const ordered_json &item : json::unwrapList(*root, {"items", "jobs", "data", "result", "value"})) {
        if (!item.is_object())
            continue;
        ArticleAiJobStatus status = ArticleAiJobStatus::fromJson(item);
        if (status.jobId == id)
            co_return status;
    }
    co_return std::nullopt;
}
