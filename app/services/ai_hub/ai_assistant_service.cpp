/*
 * Sends the AI assistant's requests and turns their answers into models. The public calls go
 * through request, which gathers the device identifier and token, sends by way of attempt and
 * throws for a status that is not a success; where the answer's content matters, decodeObject then
 * checks the body before a model reads it. The two job starters share startJob. Once dispose has
 * reset m_client, new attempts fail as unreachable.
 */
#include "app/services/ai_hub/ai_assistant_service.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_error.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_assistant_errors.h"
#include "app/services/ai_hub/ai_assistant_texts.h"
#include "app/services/server_access/device_id_service.h"
#include "app/utils/errors/user_error.h"
#include "app/utils/json/json.h"
#include "app/utils/network/url_encoding.h"

#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

AiAssistantService::AiAssistantService(Context context, std::shared_ptr<HttpClient> chain, UserService &users)
    : m_context(std::move(context))
    , m_client(std::move(chain))
    , m_user(&users)
{
}

AiAssistantService::~AiAssistantService() = default;

void AiAssistantService::dispose()
{
    // Requests under way keep their own reference and finish.
    m_client.reset();
}

QCoro::Task<HttpResponse> AiAssistantService::attempt(HttpRequest request)
{
    // The local copy keeps the client alive through the co_await even when dispose resets m_client
    // meanwhile, and the null check and the send use the same pointer.
    const std::shared_ptr<HttpClient> client = m_client;
    if (!client)
        throw UserError(AiAssistantTexts::unreachable);
    try {
        QCoro::Task<HttpResponse> sending
            = sendWithin(*client, m_context.routing.clock, kRequestTimeout, std::move(request));
        HttpResponse response = co_await std::move(sending);
        co_return response;
    } catch (const HttpError &error) {
        // A timeout gets its own sentence, which suggests a shorter text; any other HttpError
        // reads as a connection failure.
        throw UserError(error.isTimeout() ? AiAssistantTexts::timedOut : AiAssistantTexts::unreachable);
    }
}

QCoro::Task<HttpResponse> AiAssistantService::request(QByteArray method, QString path, std::optional<ordered_json> body)
{
    QCoro::Task<QString> identifying = m_context.routing.deviceIds.getDeviceId();
    const QString deviceId = co_await std::move(identifying);
    // The token goes only with a local user: a device without one asks as itself.
    std::optional<QString> token;
    QCoro::Task<std::optional<UserModel>> loading = m_user->loadLocalUserData();
    if (const std::optional<UserModel> user = co_await std::move(loading)) {
        QCoro::Task<std::optional<QString>> reading = m_user->getAuthToken();
        token = co_await std::move(reading);
    }
    // A missing and a blank token both become an empty bearer, which means no Authorization header
    // and no second try.
    const QString bearer = token.value_or(QString()).trimmed();

    HttpRequest request(method, QUrl(m_context.routing.api.apiUrl(path)));
    request.headers.set("Accept", "application/json");
    request.headers.set("X-Device-ID", deviceId.toUtf8());
    if (body)
        request.setJsonBody(QByteArray::fromStdString(body->dump()));
    // Copied before the Authorization header is set and before request is moved away: the same
    // method, path, body and X-Device-ID. Taken later, the copy would carry the refused token
    // again.
    HttpRequest anonymous = request;
    if (!bearer.isEmpty())
        request.headers.set("Authorization", "Bearer " + bearer.toUtf8());

    QCoro::Task<HttpResponse> sending = attempt(std::move(request));
    HttpResponse response = co_await std::move(sending);
    // A refused read or deletion is asked once more as the device alone; a write is never repeated.
    const bool repeatable = method == "GET" || method == "DELETE";
    // Without a bearer the first try was already anonymous, so a repeat would only ask the same
    // again. The second answer replaces the first whatever its status: 401 followed by 404 is
    // reported as 404.
    if (repeatable && !bearer.isEmpty() && (response.status == 401 || response.status == 403)) {
        QCoro::Task<HttpResponse> again = attempt(std::move(anonymous));
        response = co_await std::move(again);
    }
    if (!response.isSuccess())
        throw UserError(aiAssistantErrors::failedAnswerMessage(response.status, response.body, path));
    co_return response;
}

// Expects an answer whose status was already a success. HTML is looked for first so that a web
// page gets htmlReply; a top-level array parses but still fails as unclearReply.
ordered_json AiAssistantService::decodeObject(const HttpResponse &response)
{
    const QString text = QString::fromUtf8(response.body).trimmed();
    if (json::looksLikeHtml(text.toStdString()))
        throw UserError(AiAssistantTexts::htmlReply);
    std::optional<ordered_json> root = json::parse(text.toStdString());
    if (!root || !root->is_object())
        throw UserError(AiAssistantTexts::unclearReply);
    return std::move(*root);
}

QCoro::Task<AiAssistantCapability> AiAssistantService::fetchCapabilities()
{
    QCoro::Task<HttpResponse> sending = request("GET", kCapabilitiesPath);
    const HttpResponse response = co_await std::move(sending);
    co_return AiAssistantCapability::fromJson(decodeObject(response));
}

QCoro::Task<QList<AiAssistantTextJob>> AiAssistantService::fetchJobs()
{
    QCoro::Task<HttpResponse> sending = request("GET", kJobsPath + u"?limit="_s + QString::number(kJobsLimit));
    const HttpResponse response = co_await std::move(sending);
    const ordered_json root = decodeObject(response);
    QList<AiAssistantTextJob> jobs;
    const ordered_json *list = json::findAny(root, {"jobs"});
    // A success without a jobs array counts as no jobs, not as a failure.
    if (!list || !list->is_array())
        co_return jobs;
    for (const ordered_json &item : *list) {
        if (!item.is_object())
            continue;
        AiAssistantTextJob job = AiAssistantTextJob::fromJson(item);
        if (!job.id.isEmpty())
            jobs.append(std::move(job));
    }
    co_return jobs;
}

// Insists on a job object in the answer but hands the whole root to the result, so fields beside
// job stay readable. label only builds the failure text, in front of unclearSuffix.
QCoro::Task<AiAssistantTextJobStartResult> AiAssistantService::startJob(QString path, ordered_json body, QString label)
{
    QCoro::Task<HttpResponse> sending = request("POST", path, std::move(body));
    const HttpResponse response = co_await std::move(sending);
    const ordered_json root = decodeObject(response);
    const ordered_json *job = json::findAny(root, {"job"});
    if (!job || !job->is_object())
        throw UserError(label + AiAssistantTexts::unclearSuffix);
    co_return AiAssistantTextJobStartResult::fromJson(root);
}

QCoro::Task<AiAssistantTextJobStartResult> AiAssistantService::startArticleJob(QString prompt)
{
    // Not a coroutine itself: it returns startJob's task, whose by-value parameters live in that
    // coroutine's own frame.
    return startJob(kArticleJobsPath, ordered_json {{"prompt", prompt}}, AiAssistantTexts::articleJobLabel);
}

QCoro::Task<AiAssistantTextJobStartResult> AiAssistantService::startTranslationJob(QString targetLanguage, QString text)
{
    return startJob(kTranslateJobsPath, ordered_json {{"text", text}, {"targetLanguage", targetLanguage}},
        AiAssistantTexts::translationJobLabel);
}

QCoro::Task<> AiAssistantService::deleteJob(QString jobId)
{
    // Without the blank check, DELETE would go to the jobs path with a bare slash after it.
    const QString id = jobId.trimmed();
    if (id.isEmpty())
        throw UserError(AiAssistantTexts::jobNotFound);
    // The identifier comes from the server: one path segment, whatever it holds.
    QCoro::Task<HttpResponse> sending = request("DELETE", kJobsPath + u'/' + encodePathSegment(id));
    // The answer's body is not decoded, so an empty success is accepted; a refusal has already
    // thrown in request.
    co_await std::move(sending);
}

QCoro::Task<AiAssistantResponse> AiAssistantService::generateArticle(QString prompt)
{
    QCoro::Task<HttpResponse> sending = request("POST", kArticlePath, ordered_json {{"prompt", prompt}});
    const HttpResponse response = co_await std::move(sending);
    const ordered_json root = decodeObject(response);
    QString content;
    // A value that toString gives no text for is kept as compact JSON, so a structured answer
    // still shows something.
    if (const ordered_json *value = json::findAny(root, {"content", "text", "result"}))
        content = json::toString(*value).value_or(json::compactText(*value)).trimmed();
    if (content.isEmpty())
        throw UserError(AiAssistantTexts::emptyReply);
    co_return AiAssistantResponse {content};
}
