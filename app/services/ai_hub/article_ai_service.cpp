/*
 * Starts article-generation runs and looks up their state over several alternative endpoints. Both
 * walks read the token once, send their requests one after another, and collect a note for most
 * failed attempts; the notes become the text of the final UserError. Starting has a side effect,
 * so that walk stops as soon as a run may have begun, whereas the status walk only reads and
 * carries on past most errors. A 401 or 403 ends either walk at once with AuthRequiredException,
 * and an HttpError from send is not caught, so it ends the walk too.
 */
#include "app/services/ai_hub/article_ai_service.h"

#include "app/config/api_config.h"
#include "app/config/installed_sanitizers.h"
#include "app/platform/http/http_error.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/ai_hub/article_ai_answer.h"
#include "app/services/ai_hub/article_ai_texts.h"
#include "app/storage/token_store.h"
#include "app/utils/network/url_encoding.h"

#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Counted in UTF-16 units and including the prefix.
constexpr qsizetype kMessageLength = 300;

bool isUnauthorised(int status)
{
    return status == 401 || status == 403;
}

// Replaces whatever query the URL had; it does not add to it.
QUrl withQuery(QUrl url, const QString &name, const QString &value)
{
    QUrlQuery query;
    query.addQueryItem(name, value);
    url.setQuery(query);
    return url;
}

QString statusNote(const QString &path, const HttpResponse &response)
{
    return path + u": "_s + QString::number(response.status);
}

} // namespace

ArticleAiService::ArticleAiService(Context context, std::shared_ptr<HttpClient> chain)
    : m_context(std::move(context))
    , m_client(std::move(chain))
{
}

ArticleAiService::~ArticleAiService() = default;

// Requests in flight keep their own reference to the client; those begun later fail in send with
// an HttpError.
void ArticleAiService::dispose()
{
    m_client.reset();
}

QStringList ArticleAiService::fallbackStartPaths()
{
    return {u"/api/Articles/ai/generate"_s, u"/api/Articles/generate-ai"_s, u"/api/Articles/generate"_s,
        u"/api/ArticleAi/generate"_s, u"/api/DeepSeek/articles/generate"_s};
}

QUrl ArticleAiService::urlOf(const QString &path) const
{
    return QUrl(m_context.routing.api.apiUrl(path));
}

QCoro::Task<QString> ArticleAiService::readToken()
{
    QCoro::Task<QString> reading = TokenStore::trimmedAccessToken(m_context.tokens);
    QString token = co_await std::move(reading);
    co_return token;
}

// Shared by both walks. It returns a refused status as an ordinary response, so judging the status
// is left to the caller. Without jsonBody the request has no body, even for a POST.
QCoro::Task<HttpResponse> ArticleAiService::send(
    QByteArray method, QUrl url, std::optional<QByteArray> jsonBody, std::chrono::seconds limit, QString token)
{
    HttpRequest request(method, url);
    request.headers.set("Accept", "application/json");
    if (jsonBody)
        request.setJsonBody(*jsonBody);
    // The token goes only to the back end's own HTTPS origins.
    if (!token.isEmpty() && url.scheme() == u"https"_s && m_context.routing.api.isAppOrigin(url))
        request.headers.set("Authorization", "Bearer " + token.toUtf8());
    const std::shared_ptr<HttpClient> client = m_client; // stays open while this waits
    if (!client)
        throw HttpError(HttpError::Kind::Network, u"the article generation client is closed"_s);
    QCoro::Task<HttpResponse> sending = sendWithin(*client, m_context.routing.clock, limit, request);
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

// Joins the first four notes with " | " and cuts the text to its limit before sanitising it. When
// run-now and every fallback are refused, the quoted notes are run-now's and the three of the
// first fallback path.
QString ArticleAiService::failure(const QString &prefix, const QStringList &notes)
{
    // Notes quote the server's own words: they reach the user only through the sanitiser.
    const QString text = prefix + notes.mid(0, kQuotedNotes).join(u" | "_s);
    return sanitizeUserVisibleError(text.left(kMessageLength));
}

QCoro::Task<ArticleAiStartResult> ArticleAiService::startGeneration(int count)
{
    // Out-of-range requests are adjusted, not refused: 0 becomes 1 and 80 becomes 50.
    const int articles = std::clamp(count, 1, kMaxArticles);
    QCoro::Task<QString> reading = readToken();
    const QString token = co_await std::move(reading);
    QStringList notes;

    // Run-now takes the count in the query and gets no body, unlike the fallback endpoints below.
    QCoro::Task<HttpResponse> running = send("POST",
        withQuery(urlOf(kRunNowPath), u"count"_s, QString::number(articles)), std::nullopt, kStartTimeout, token);
    const HttpResponse runNow = co_await std::move(running);
    if (isUnauthorised(runNow.status))
        throw AuthRequiredException(ArticleAiTexts::startForbidden.arg(runNow.status));
    // Stays false unless the answer shows that no run began; this flag is what guards against a
    // second run.
    bool walkOn = false;
    if (runNow.isSuccess() && articleAiAnswer::isJson(runNow)) {
        // A body that is broken, or is not an object, also ends up as an empty job here.
        const ordered_json job = articleAiAnswer::jobObject(articleAiAnswer::decode(runNow));
        if (job.empty()) {
            // A success status with nothing readable in it may still mean a run began, so walkOn
            // is left false.
            notes.append(kRunNowPath + ArticleAiTexts::emptyJson);
        } else if (articleAiAnswer::successFlag(job)) {
            // Run-now works before it answers: no status word means the run is over.
            ArticleAiStartResult result;
            result.status = ArticleAiJobStatus::fromJson(
                job, ArticleAiJobStatus::readJobId(job).value_or(QString()), u"completed"_s);
            result.jobId = result.status.jobId;
            co_return result;
        } else {
            // The server's message is quoted if there is one, in compact JSON form when it does
            // not convert to a string.
            const ordered_json *message = json::findAny(job, {"message"});
            notes.append(kRunNowPath + u": "_s
                + (message ? json::toString(*message).value_or(json::compactText(*message)).trimmed()
                           : ArticleAiTexts::runFailed));
            // The answer itself says the run failed, so asking another endpoint cannot double it.
            walkOn = true;
        }
    } else if (runNow.isSuccess()) {
        notes.append(kRunNowPath + ArticleAiTexts::notJson.arg(articleAiAnswer::contentType(runNow)));
    } else {
        notes.append(statusNote(kRunNowPath, runNow) + articleAiAnswer::snippetTail(runNow));
        // These three codes reject the request itself. Any other failure, such as 500, could come
        // after work had begun, so it ends the walk.
        walkOn = runNow.status == 400 || runNow.status == 404 || runNow.status == 405;
    }
    if (!walkOn)
        throw UserError(failure(ArticleAiTexts::startFailedPrefix, notes));

    // Another endpoint is asked only when this one cannot have started a run: a second run would write up to 50
    // more articles.
    for (const QString &path : fallbackStartPaths()) {
        // Each path is tried with the same number under three names, so at most 5 * 3 = 15
        // requests are sent, one at a time.
        for (const char *key : {"count", "articleCount", "take"}) {
            // The nested braces build an object, not an array: for 5 articles the first body is
            // {"count":5}.
            const QByteArray body = QByteArray::fromStdString(ordered_json {{key, articles}}.dump());
            QCoro::Task<HttpResponse> sending = send("POST", urlOf(path), body, kStartTimeout, token);
            const HttpResponse response = co_await std::move(sending);
            if (isUnauthorised(response.status))
                throw AuthRequiredException(ArticleAiTexts::startForbidden.arg(response.status));
            if (response.isSuccess() && articleAiAnswer::isJson(response)) {
                const ordered_json job = articleAiAnswer::jobObject(articleAiAnswer::decode(response));
                if (!job.empty()) {
                    // An answer that names a job is taken as "queued", to be followed by that
                    // identifier; with none there is nothing to follow, so "completed" is passed.
                    const std::optional<QString> id = ArticleAiJobStatus::readJobId(job);
                    ArticleAiStartResult result;
                    result.status
                        = ArticleAiJobStatus::fromJson(job, id.value_or(QString()), id ? u"queued"_s : u"completed"_s);
                    result.jobId = result.status.jobId;
                    co_return result;
                }
                notes.append(path + ArticleAiTexts::emptyJson);
            } else if (response.isSuccess()) {
                notes.append(path + ArticleAiTexts::notJson.arg(articleAiAnswer::contentType(response)));
            } else if (response.status == 400 || response.status == 404 || response.status == 405) {
                notes.append(statusNote(path, response));
                // Only a refusal goes on to the next key or path.
                continue;
            } else {
                notes.append(statusNote(path, response) + articleAiAnswer::snippetTail(response));
            }
            // Reached after an empty or non-JSON success and after any other error status: a run
            // may exist, so no further endpoint is asked.
            throw UserError(failure(ArticleAiTexts::startFailedPrefix, notes));
        }
    }
    // Every combination was refused with 400, 404 or 405.
    throw UserError(failure(ArticleAiTexts::startFailedPrefix, notes));
}

// Looks in the jobs list first and asks the single-job endpoints only if the job is not found
// there. The identifier is trimmed once and used in that form for comparing, for the paths and for
// the result.
QCoro::Task<std::optional<ArticleAiJobStatus>> ArticleAiService::fetchJobStatus(QString jobId)
{
    const QString id = jobId.trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    QCoro::Task<QString> reading = readToken();
    const QString token = co_await std::move(reading);
    QStringList notes;

    // Only the 200 entries asked for here can be searched; a job outside them is left to the
    // status endpoints.
    QCoro::Task<HttpResponse> listing
        = send("GET", withQuery(urlOf(kJobsPath), u"take"_s, u"200"_s), std::nullopt, kStatusTimeout, token);
    const HttpResponse list = co_await std::move(listing);
    if (isUnauthorised(list.status))
        throw AuthRequiredException(ArticleAiTexts::statusForbidden.arg(list.status));
    if (list.isSuccess() && articleAiAnswer::isJson(list)) {
        const std::optional<ordered_json> root = articleAiAnswer::decode(list);
        const ordered_json *items = root && root->is_object() ? json::findAny(*root, {"items"}) : nullptr;
        // Separates two notes: a list with objects but no match says the job is missing, while a
        // list without any object says the items are empty.
        bool listed = false;
        if (items && items->is_array()) {
            for (const ordered_json &item : *items) {
                if (!item.is_object())
                    continue;
                listed = true;
                const ordered_json *itemId = json::findAny(item, {"id"});
                // Compared as trimmed text after conversion by json::toString; an identifier that
                // does not convert counts as blank and cannot match, since id is not blank.
                if (itemId && json::toString(*itemId).value_or(QString()).trimmed() == id)
                    co_return ArticleAiJobStatus::fromJson(item, id, u"running"_s);
            }
        }
        notes.append(kJobsPath + (listed ? ArticleAiTexts::jobMissing.arg(id) : ArticleAiTexts::emptyItems));
    } else if (list.isSuccess()) {
        // Failing to read the list does not end the lookup. A 404 or 405 is passed over without a
        // note, which leaves room among the four quoted ones.
        notes.append(kJobsPath + ArticleAiTexts::notJson.arg(articleAiAnswer::contentType(list)));
    } else if (list.status != 404 && list.status != 405) {
        notes.append(statusNote(kJobsPath, list) + articleAiAnswer::snippetTail(list));
    }

    // The identifier comes from the server: one path segment, whatever it holds.
    const QString segment = encodePathSegment(id);
    // The last entry must stay last: it has no identifier in its path, and the loop picks it out
    // by position to add "jobId" as a query.
    const QString statusPaths[] = {u"/api/Articles/ai/generate/"_s + segment + u"/status"_s,
        u"/api/Articles/ai/status/"_s + segment, u"/api/Articles/ai/jobs/"_s + segment,
        u"/api/Articles/ai/jobs/"_s + segment + u"/status"_s, u"/api/Articles/generate/"_s + segment + u"/status"_s,
        u"/api/ArticleAi/status/"_s + segment, u"/api/Articles/ai/status"_s};
    for (const QString &path : statusPaths) {
        QUrl url = urlOf(path);
        if (path == statusPaths[std::size(statusPaths) - 1])
            url = withQuery(url, u"jobId"_s, id);
        QCoro::Task<HttpResponse> sending = send("GET", url, std::nullopt, kStatusTimeout, token);
        const HttpResponse response = co_await std::move(sending);
        if (isUnauthorised(response.status))
            throw AuthRequiredException(ArticleAiTexts::statusForbidden.arg(response.status));
        if (response.isSuccess() && articleAiAnswer::isJson(response)) {
            const ordered_json job = articleAiAnswer::jobObject(articleAiAnswer::decode(response));
            // A JSON object alone is not enough, since an endpoint may answer with something
            // unrelated; without status fields it is noted and the next path is tried.
            if (!job.empty() && ArticleAiJobStatus::hasStatusSignals(job))
                co_return ArticleAiJobStatus::fromJson(job, id, u"running"_s);
            notes.append(path + ArticleAiTexts::noStatusFields);
        } else if (response.isSuccess()) {
            notes.append(path + ArticleAiTexts::notJson.arg(articleAiAnswer::contentType(response)));
        } else if (response.status == 404 || response.status == 405) {
            notes.append(statusNote(path, response));
        } else {
            // Even a 500 only adds a note here, because repeating a read starts nothing.
            notes.append(statusNote(path, response) + articleAiAnswer::snippetTail(response));
        }
    }
    // Reached after the list and all seven status paths gave no state.
    throw UserError(failure(ArticleAiTexts::statusFailedPrefix, notes));
}
