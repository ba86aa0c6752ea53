/*
 * Sends the requests of the media library: an upload form, the category list and a deletion. Each
 * method builds its request first and then copies the shared client out of m_context, so a
 * dispose() during the transfer drops only the service's own hold, while a call that gets this far
 * after dispose() fails with "closed". A status of 401 or 403 becomes AuthRequiredException,
 * except in the category list, where it is an ordinary failure. The methods are coroutines that
 * use m_context after waiting, so the service has to outlive a running call.
 */
#include "app/services/media/media_upload_service.h"

#include "app/config/api_config.h"
#include "app/config/installed_sanitizers.h"
#include "app/platform/http/multipart_body.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/media/media_upload_reply.h"
#include "app/services/media/media_upload_texts.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/diagnostic_sanitizer.h"
#include "app/utils/network/url_encoding.h"

#include <QDebug>
#include <QUrlQuery>
#include <algorithm>

namespace {

struct StageTexts {
    QString preparing;
    QString sending;
    QString sent;
    QString done;
};

StageTexts stageTexts(bool audio)
{
    using namespace MediaUploadTexts;
    if (audio)
        return {audioPreparing, audioSending, audioSent, audioDone};
    return {videoPreparing, videoSending, videoSent, videoDone};
}

void emitProgress(const MediaUploadRequest &request, double fraction, const QString &stage)
{
    if (request.onProgress)
        request.onProgress(MediaVideoUploadProgress {std::clamp(fraction, 0.0, 1.0), stage});
}

// Also trims what it returns, so the form texts and file names go out without outer blanks.
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

} // namespace

MediaUploadService::MediaUploadService(Context context)
    : m_context(std::move(context))
{
}

void MediaUploadService::dispose()
{
    m_context.client.reset();
}

QString MediaUploadService::normalizeMediaType(const QString &mediaType)
{
    return mediaType.trimmed().toLower() == u"audio"_s ? u"audio"_s : u"video"_s;
}

QString MediaUploadService::resolveFilename(const std::optional<QString> &fileName, const QString &mediaType) const
{
    if (const std::optional<QString> given = nonBlank(fileName))
        return *given;
    // Expects the type already normalised: "audio" at 1700000000000 ms gives
    // "audio_1700000000000.mp3", and any other type ends in ".mp4".
    return mediaType + u'_' + QString::number(m_context.clock.nowUtcMs())
        + (mediaType == u"audio"_s ? u".mp3"_s : u".mp4"_s);
}

QCoro::Task<MediaVideoUploadResult> MediaUploadService::uploadMedia(MediaUploadRequest request)
{
    const QString token = request.token.trimmed();
    if (token.isEmpty())
        throw AuthRequiredException(MediaUploadTexts::authorizationRequired);
    const QString mediaType = normalizeMediaType(request.mediaType);
    const bool audio = mediaType == u"audio"_s;
    const StageTexts stages = stageTexts(audio);
    const QString fileName = resolveFilename(request.fileName, mediaType);
    // Counted in microseconds, so uploads begun within the same millisecond can still get
    // different identifiers.
    const QString progressId = u"media_"_s + QString::number(m_context.clock.nowUtcMicros());
    emitProgress(request, 0.08, stages.preparing);

    MultipartBody form;
    form.addField(u"progressId"_s, progressId.toUtf8());
    form.addField(u"mediaType"_s, mediaType.toUtf8());
    const std::pair<QString, std::optional<QString>> texts[] = {{u"title"_s, request.title},
        {u"topic"_s, request.topic}, {u"introduction"_s, request.introduction}, {u"articleId"_s, request.articleId},
        {u"youtubeUrl"_s, request.youtubeUrl}};
    // A blank text is left out rather than sent as an empty field, so the server cannot tell it
    // from one never set.
    for (const auto &[name, value] : texts) {
        if (const std::optional<QString> text = nonBlank(value))
            form.addField(name, text->toUtf8());
    }
    // Identifiers of 0 or less count as no category, the same rule fetchCategories() applies to
    // the list.
    if (request.mediaCategoryId && *request.mediaCategoryId > 0)
        form.addField(u"mediaCategoryId"_s, QByteArray::number(*request.mediaCategoryId));
    // The path wins when both a path and bytes are given; the form field has the same name either
    // way.
    if (request.filePath.isEmpty())
        form.addFile(u"mediaFile"_s, fileName, request.bytes);
    else
        form.addFileFromPath(u"mediaFile"_s, fileName, request.filePath);
    // An empty cover is treated as none. A cover without a name is sent as "cover_" plus the time
    // in milliseconds and ".jpg", whatever its bytes hold.
    if (request.coverBytes && !request.coverBytes->isEmpty()) {
        const QString coverName = nonBlank(request.coverFileName)
                                      .value_or(u"cover_"_s + QString::number(m_context.clock.nowUtcMs()) + u".jpg"_s);
        form.addFile(u"coverFile"_s, coverName, *request.coverBytes);
    }
    HttpRequest post("POST", QUrl(m_context.api.apiUrl(kUploadPath)));
    post.setMultipart(form);
    post.cancellation = request.cancellation;
    post.headers.set("Authorization", "Bearer " + token.toUtf8());
    // Looked at only after the form is built, so a disposed service still reports the 0.08 stage
    // before it fails.
    const std::shared_ptr<HttpClient> client = m_context.client;
    if (!client)
        throw UserError((audio ? MediaUploadTexts::audioWord : MediaUploadTexts::videoWord)
            + MediaUploadTexts::uploadFailedInfix + u"closed"_s);
    // Nothing is reported while the bytes travel: progress stays at 0.24 until a good answer is
    // in, and a failed transfer or status ends there.
    emitProgress(request, 0.24, stages.sending);
    const HttpResponse reply = co_await client->send(std::move(post));
    // Tested before the general range below, which would turn a sign-in problem into a plain
    // UserError.
    if (reply.status == 401 || reply.status == 403)
        throw AuthRequiredException(MediaUploadTexts::authorizationRequired);
    if (reply.status < 200 || reply.status > 299) {
        const QString body = QString::fromUtf8(reply.body);
        qWarning().noquote() << "Media upload answered" << reply.status << sanitizeDiagnosticText(body);
        throw UserError((audio ? MediaUploadTexts::audioWord : MediaUploadTexts::videoWord)
            + MediaUploadTexts::uploadFailedInfix + QString::number(reply.status) + u' '
            + sanitizeUserVisibleError(body.trimmed(), {}));
    }
    const ordered_json decoded = mediaUploadReply::decode(reply.body);
    emitProgress(request, 0.92, stages.sent);
    MediaVideoUploadResult result = mediaUploadReply::read(decoded, mediaType, request.youtubeUrl, m_context.api);
    emitProgress(request, 1.0, stages.done);
    co_return result;
}

QCoro::Task<QList<MediaCategoryOption>> MediaUploadService::fetchCategories(QString mediaType)
{
    QUrl url(m_context.api.apiUrl(kCategoriesPath));
    QUrlQuery query;
    query.addQueryItem(u"mediaType"_s, normalizeMediaType(mediaType));
    url.setQuery(query);
    HttpRequest request("GET", url);
    request.headers.set("Accept", "application/json");
    std::optional<QString> token;
    if (m_context.storedToken) {
        auto reading = m_context.storedToken();
        token = co_await std::move(reading);
    }
    if (token && !token->trimmed().isEmpty())
        request.headers.set("Authorization", "Bearer " + token->trimmed().toUtf8());
    // Read after the wait for the token, so a dispose() during that wait is noticed here and
    // nothing is sent.
    const std::shared_ptr<HttpClient> client = m_context.client;
    if (!client)
        throw UserError(MediaUploadTexts::categoriesFailed + u"closed"_s);
    const HttpResponse reply = co_await client->send(std::move(request));
    if (reply.status < 200 || reply.status > 299)
        throw UserError(MediaUploadTexts::categoriesFailed + QString::number(reply.status));
    QList<MediaCategoryOption> categories;
    const std::optional<ordered_json> root = json::parse(std::string_view(reply.body.constData(), reply.body.size()));
    // A successful answer that is not a JSON list counts as no categories, not as a failure.
    if (!root || !root->is_array())
        co_return categories;
    for (const ordered_json &element : *root) {
        std::optional<MediaCategoryOption> option = MediaCategoryOption::fromJson(element);
        // An unreadable element, or one without a positive identifier or a name, is skipped alone;
        // the others still come through.
        if (option && option->id > 0 && !option->name.isEmpty())
            categories.append(*option);
    }
    co_return categories;
}

QCoro::Task<> MediaUploadService::deleteMediaUpload(QString mediaId, std::optional<QString> authToken)
{
    const QString id = mediaId.trimmed();
    if (id.isEmpty())
        throw UserError(MediaUploadTexts::mediaIdEmpty);
    std::optional<QString> token = std::move(authToken);
    // The stored token is asked for only when none was passed. A passed blank one is not replaced:
    // it ends in the AuthRequiredException below even if a token is stored.
    if (!token && m_context.storedToken) {
        auto reading = m_context.storedToken();
        token = co_await std::move(reading);
    }
    if (!token || token->trimmed().isEmpty())
        throw AuthRequiredException(MediaUploadTexts::authorizationRequired);
    // The identifier has to stay one path segment, so it is encoded: the slash in "a/b" must not
    // split the path.
    HttpRequest request("DELETE", QUrl(m_context.api.apiUrl(kMediaPath + encodeUriComponent(id))));
    request.headers.set("Authorization", "Bearer " + token->trimmed().toUtf8());
    const std::shared_ptr<HttpClient> client = m_context.client;
    if (!client)
        throw UserError(MediaUploadTexts::deleteFailed + u"closed"_s);
    const HttpResponse reply = co_await client->send(std::move(request));
    // Any 2xx status is a success, and the body of the answer is ignored.
    if (reply.status >= 200 && reply.status <= 299)
        co_return;
    if (reply.status == 401 || reply.status == 403)
        throw AuthRequiredException(MediaUploadTexts::authorizationRequired);
    const QString body = QString::fromUtf8(reply.body);
    qWarning().noquote() << "[MediaUpload] delete failed:" << reply.status << sanitizeDiagnosticText(body);
    throw UserError(MediaUploadTexts::deleteFailed + QString::number(reply.status) + u' '
        + sanitizeUserVisibleError(body, QString()));
}
