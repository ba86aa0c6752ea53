/*
 * Sends one image job to the back end and turns the reply into a started-job record. The device id
 * is read first, then the token if a user is stored locally; after that the form is built and sent
 * over the shared client chain. An HttpError, a refused status and a reply without a job object
 * each leave as UserError, so the caller can show the message as it is. Once dispose() has dropped
 * the client, a start ends in the "unreachable" text.
 */
#include "app/services/ai_hub/ai_image_service.h"

#include "app/config/api_config.h"
#include "app/config/installed_sanitizers.h"
#include "app/platform/http/http_error.h"
#include "app/platform/http/http_time_limit.h"
#include "app/platform/http/multipart_body.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_assistant_texts.h"
#include "app/services/server_access/device_id_service.h"
#include "app/utils/errors/user_error.h"

using namespace Qt::StringLiterals;

namespace {

const QString kUnclearReply = u"Сурет міндеті түсініксіз жауап қайтарды"_s;
const QString kFailedStatus = u"Сурет генерациясы сәтсіз аяқталды (%1)"_s;
const QString kUnavailable = u"Сурет сервисі уақытша қолжетімсіз."_s;

} // namespace

AiImageService::AiImageService(UserService &userService, Context context, std::shared_ptr<HttpClient> chain)
    : m_context(std::move(context))
    , m_user(userService)
    , m_client(std::move(chain))
{
}

AiImageService::~AiImageService() = default;

// Gives up this object's share only. A request already waiting holds its own pointer and runs on;
// a later one finds null and throws.
void AiImageService::dispose()
{
    m_client.reset();
}

// An empty body yields the status sentence. Otherwise the raw body is the starting text, and a
// non-blank "error" or "message" replaces it: {"error":"a","message":" "} shows "a", since a blank
// member is skipped. Server text leaves only through the sanitiser.
QString AiImageService::failureMessage(int status, const QByteArray &body)
{
    const QString text = QString::fromUtf8(body).trimmed();
    if (text.isEmpty())
        return kFailedStatus.arg(status);
    QString shown = text;
    const std::optional<ordered_json> root = json::parse(text.toStdString());
    if (root && root->is_object()) {
        for (const char *key : {"error", "message"}) {
            const ordered_json *value = json::findAny(*root, {key});
            const QString member = value ? json::toString(*value).value_or(QString()).trimmed() : QString();
            if (!member.isEmpty())
                shown = member; // "message" is read last, so it wins
        }
    }
    return sanitizeUserVisibleError(shown, kUnavailable);
}

QCoro::Task<AiAssistantTextJobStartResult> AiImageService::startImageJob(
    int maxDimensionPx, QString prompt, QList<AiImageSourceAsset> assets)
{
    QCoro::Task<QString> identifying = m_context.routing.deviceIds.getDeviceId();
    const QString deviceId = co_await std::move(identifying);
    std::optional<QString> token;
    QCoro::Task<std::optional<UserModel>> loading = m_user.loadLocalUserData();
    // Without a locally stored user the token stays unset, and the request goes out with no
    // Authorization header.
    if (const std::optional<UserModel> user = co_await std::move(loading)) {
        QCoro::Task<std::optional<QString>> reading = m_user.getAuthToken();
        token = co_await std::move(reading);
    }

    MultipartBody form;
    form.addField(u"prompt"_s, prompt.toUtf8());
    form.addField(u"maxDimensionPx"_s, QByteArray::number(maxDimensionPx));
    // The field name follows the length of the list, not the number of images that hold bytes: two
    // assets, one of them empty, still send one part named "sourceImages". An empty list adds no
    // file part.
    if (assets.size() == 1) {
        form.addFile(u"sourceImage"_s, assets[0].fileName, assets[0].bytes, "image/jpeg");
    } else {
        for (const AiImageSourceAsset &asset : assets) {
            if (!asset.bytes.isEmpty())
                form.addFile(u"sourceImages"_s, asset.fileName, asset.bytes, "image/jpeg");
        }
    }
    HttpRequest request("POST", QUrl(m_context.routing.api.apiUrl(kImageJobsPath)));
    request.setMultipart(form);
    request.headers.set("Accept", "application/json");
    request.headers.set("X-Device-ID", deviceId.toUtf8());
    if (const QString bearer = token.value_or(QString()).trimmed(); !bearer.isEmpty())
        request.headers.set("Authorization", "Bearer " + bearer.toUtf8());

    // The local copy keeps the client alive across the wait, even if dispose() runs meanwhile.
    const std::shared_ptr<HttpClient> client = m_client;
    if (!client)
        throw UserError(AiAssistantTexts::unreachable);
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> sending = sendWithin(*client, m_context.routing.clock, kRequestTimeout, request);
        response = co_await std::move(sending);
    } catch (const HttpError &error) {
        // The transport's own words carry the request's address and are English: the assistant's sentences.
        throw UserError(error.isTimeout() ? AiAssistantTexts::timedOut : AiAssistantTexts::unreachable);
    }
    if (!response.isSuccess())
        throw UserError(failureMessage(response.status, response.body));
    const std::optional<ordered_json> root = json::parse(QString::fromUtf8(response.body).trimmed().toStdString());
    const ordered_json *job = root && root->is_object() ? json::findAny(*root, {"job"}) : nullptr;
    // "job" is only checked here; the whole root is handed on, because the quota stands beside the
    // job, not inside it.
    if (!job || !job->is_object())
        throw UserError(kUnclearReply);
    co_return AiAssistantTextJobStartResult::fromJson(*root);
}
