/*
 * Turns each dubbing operation into an HTTP request under one prefix, and its reply into a typed
 * value or an exception. Calls about an existing job build their path with jobPath, which refuses
 * malformed ids; send then adds the headers, ensureOk sorts out failed statuses, and decodeObject
 * feeds the matching fromJson where a body is expected. Creating a job and checking readiness
 * judge the reply themselves, because their failures are reported differently. The client is owned
 * here and gone after dispose, so a later request throws.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_service.h"

#include "app/platform/http/http_client.h"
#include "app/platform/http/multipart_body.h"
#include "app/platform/http/qt_http_client.h"
#include "app/utils/errors/format_error.h"
#include "app/utils/json/json.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_diagnostics.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_exceptions.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_id.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_json.h"

#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kPrefix = u"/api/VideoDub"_s;

// The decoded body when it is a JSON object; none for any other value or text.
std::optional<ordered_json> tryJsonObject(const QByteArray &body)
{
    std::optional<ordered_json> root = json::parse(std::string_view(body.constData(), size_t(body.size())));
    if (!root || !root->is_object())
        return std::nullopt;
    return root;
}

// The server's "error", else its "message", of an object body.
std::optional<QString> serverError(const std::optional<ordered_json> &object)
{
    if (!object)
        return std::nullopt;
    const ordered_json *error = videoDubJson::member(*object, "error");
    // A null "error" counts as absent, so {"error": null, "message": "busy"} gives "busy". Any
    // other "error" value wins, and "message" is then not looked at.
    if (!error || error->is_null())
        error = videoDubJson::member(*object, "message");
    return videoDubJson::text(error);
}

bool isAuthStatus(int status)
{
    return status == 401 || status == 403;
}

} // namespace

VideoDubService::VideoDubService(VideoDubConfig config, std::unique_ptr<HttpClient> client)
    : m_config(std::move(config))
    , m_client(std::move(client))
{
}

// Defined here because the header only forward-declares HttpClient, and unique_ptr needs the
// complete type to delete it.
VideoDubService::~VideoDubService() = default;

std::unique_ptr<VideoDubService> VideoDubService::create(VideoDubConfig config)
{
    return std::make_unique<VideoDubService>(std::move(config), std::make_unique<QtHttpClient>());
}

void VideoDubService::dispose()
{
    m_client.reset();
}

HttpClient &VideoDubService::client() const
{
    // Turns use after dispose() into an ordinary network error instead of a null dereference.
    if (!m_client)
        throw HttpError(HttpError::Kind::Network, u"the dubbing client is closed"_s);
    return *m_client;
}

QUrl VideoDubService::uri(const QString &path) const
{
    // Without a buildApiUrl callback the bare path is used, which gives a URL with no host.
    return QUrl(m_config.buildApiUrl ? m_config.buildApiUrl(path) : path);
}

QString VideoDubService::jobPath(const QString &jobId, const QString &suffix) const
{
    // Ids come from createJob or the task store, which take only safe ones; anything else is no job of ours.
    if (!isValidVideoDubJobId(jobId))
        throw VideoDubException(VideoDubTexts::jobStartFailed);
    // Only the id is percent-encoded; the suffix is added afterwards so that its slashes still
    // separate path parts. A valid id X with "/segments/5/audio" gives
    // "/api/VideoDub/X/segments/5/audio".
    return kPrefix + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(jobId)) + suffix;
}

QCoro::Task<HttpHeaders> VideoDubService::headers(Body body)
{
    HttpHeaders headers;
    headers.set("Accept", "application/json");
    std::optional<QString> token;
    // The provider is asked again for every request, so a renewed token takes effect with the next
    // call. With no provider, or a missing or empty token, the request goes out without an
    // Authorization header.
    if (m_config.authTokenProvider) {
        QCoro::Task<std::optional<QString>> asking = m_config.authTokenProvider();
        token = co_await std::move(asking);
    }
    if (token && !token->isEmpty())
        headers.set("Authorization", "Bearer " + token->toUtf8());
    if (body == Body::Json)
        headers.set("Content-Type", "application/json");
    co_return headers;
}

QCoro::Task<HttpResponse> VideoDubService::send(QByteArray method, QString path, Body body)
{
    // Method and path are taken by value, so they live in the coroutine frame while the token is
    // being fetched.
    HttpRequest request(std::move(method), uri(path));
    QCoro::Task<HttpHeaders> making = headers(body);
    request.headers = co_await std::move(making);
    // The client is looked up only after the headers are ready, so a dispose() during the token
    // wait ends in the HttpError from client().
    QCoro::Task<HttpResponse> sending = client().send(std::move(request));
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

void VideoDubService::ensureOk(const HttpResponse &response)
{
    if (response.isSuccess())
        return;
    // Tested before the body is read, so a 401 or 403 gives the same exception whatever message
    // the server sent.
    if (isAuthStatus(response.status))
        throw VideoDubAuthRequiredException();
    // For status 500 the fallback text is the prefix, then "500" and a closing parenthesis.
    throw VideoDubException(
        responseError(response.body, VideoDubTexts::requestFailedPrefix + QString::number(response.status) + u')'));
}

ordered_json VideoDubService::decodeObject(const QByteArray &body)
{
    std::optional<ordered_json> object = tryJsonObject(body);
    if (!object)
        throw VideoDubUnavailableException();
    // The value sits inside an optional, so without the move the whole JSON tree would be copied
    // on return.
    return std::move(*object);
}

QString VideoDubService::responseError(const QByteArray &body, const QString &fallback)
{
    // A body that is not a JSON object, such as a proxy's HTML page, yields no server text, and
    // only the fallback is passed on.
    return sanitizeVideoDubError(serverError(tryJsonObject(body)), fallback);
}

QCoro::Task<> VideoDubService::ensureAvailable()
{
    QCoro::Task<HttpResponse> asking = send("GET", kPrefix + u"/readiness"_s);
    const HttpResponse response = co_await std::move(asking);
    if (isAuthStatus(response.status))
        throw VideoDubAuthRequiredException();
    // The body is decoded before the status is judged, since a failed readiness reply may carry
    // the server's explanation. That is why ensureOk is not used here.
    const std::optional<ordered_json> object = tryJsonObject(response.body);
    if (!object)
        throw VideoDubUnavailableException();
    const ordered_json *ready = videoDubJson::member(*object, "ready");
    // Needs both a success status and the JSON literal true; a missing "ready", the string "true"
    // or the number 1 counts as not ready.
    if (response.isSuccess() && ready && ready->is_boolean() && ready->get<bool>())
        co_return;
    throw VideoDubUnavailableException(sanitizeVideoDubError(serverError(object), VideoDubTexts::serverNotUpdated));
}

QCoro::Task<VideoDubVoices> VideoDubService::getVoices()
{
    QCoro::Task<HttpResponse> asking = send("GET", kPrefix + u"/voices"_s);
    const HttpResponse response = co_await std::move(asking);
    ensureOk(response);
    co_return VideoDubVoices::fromJson(decodeObject(response.body));
}

QCoro::Task<VideoDubToolsManifest> VideoDubService::getToolsManifest()
{
    QCoro::Task<HttpResponse> asking = send("GET", kPrefix + u"/tools/manifest"_s);
    const HttpResponse response = co_await std::move(asking);
    ensureOk(response);
    co_return VideoDubToolsManifest::fromJson(decodeObject(response.body));
}

QCoro::Task<QString> VideoDubService::createJob(
    QString audioPath, QString targetLanguage, QString voice, double durationSeconds)
{
    MultipartBody form;
    form.addField(u"TargetLanguage"_s, targetLanguage.toUtf8());
    // Three decimals with a point in any locale: 12.5 is sent as "12.500".
    form.addField(u"DurationSeconds"_s, QByteArray::number(durationSeconds, 'f', 3));
    // An empty voice leaves the field out instead of sending it blank.
    if (!voice.isEmpty())
        form.addField(u"Voice"_s, voice.toUtf8());
    // Checked before anything is sent, so a missing sound file costs no request.
    if (!QFileInfo(audioPath).isFile())
        throw std::runtime_error("cannot read " + audioPath.toStdString());
    form.addFileFromPath(u"AudioFile"_s, QFileInfo(audioPath).fileName(), audioPath);
    HttpRequest request("POST", uri(kPrefix));
    QCoro::Task<HttpHeaders> making = headers();
    request.headers = co_await std::move(making);
    // The form goes in after the headers are assigned, since that assignment replaces whatever
    // headers the request held.
    request.setMultipart(form);
    QCoro::Task<HttpResponse> sending = client().send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    // Handled here and not by ensureOk, so that a failure carries the upload wording.
    if (response.isSuccess()) {
        const std::optional<ordered_json> object = tryJsonObject(response.body);
        if (!object)
            throw VideoDubUnavailableException();
        const QString jobId = videoDubJson::textOf(*object, "jobId");
        // The id names folders and files on this computer.
        if (!isValidVideoDubJobId(jobId))
            throw VideoDubException(VideoDubTexts::jobStartFailed);
        co_return jobId;
    }
    if (isAuthStatus(response.status))
        throw VideoDubAuthRequiredException();
    throw VideoDubException(
        responseError(response.body, VideoDubTexts::uploadFailedPrefix + QString::number(response.status) + u')'));
}

void VideoDubService::ensureSameJob(const QString &answered, const QString &asked)
{
    // A reply about another job (or the same one spelt otherwise) is no answer about ours; its id never names
    // anything here.
    if (!answered.isEmpty() && answered != asked)
        throw FormatError(VideoDubTexts::otherJobAnswered.toStdString());
}

QCoro::Task<VideoDubJobStatus> VideoDubService::getStatus(QString jobId)
{
    QCoro::Task<HttpResponse> asking = send("GET", jobPath(jobId));
    const HttpResponse response = co_await std::move(asking);
    ensureOk(response);
    const VideoDubJobStatus status = VideoDubJobStatus::fromJson(decodeObject(response.body));
    ensureSameJob(status.jobId, jobId);
    co_return status;
}

QCoro::Task<VideoDubSegments> VideoDubService::getSegments(QString jobId)
{
    QCoro::Task<HttpResponse> asking = send("GET", jobPath(jobId, u"/segments"_s));
    const HttpResponse response = co_await std::move(asking);
    ensureOk(response);
    const VideoDubSegments manifest = VideoDubSegments::fromJson(decodeObject(response.body));
    ensureSameJob(manifest.jobId, jobId);
    co_return manifest;
}

QCoro::Task<> VideoDubService::downloadSegmentAudio(QString jobId, qint64 index, QString outPath)
{
    QCoro::Task<HttpResponse> asking
        = send("GET", jobPath(jobId, u"/segments/"_s + QString::number(index) + u"/audio"_s));
    // The whole segment is held in memory before it is written. An error status throws below,
    // before outPath is touched.
    const HttpResponse response = co_await std::move(asking);
    ensureOk(response);
    // QSaveFile writes to a temporary file and moves it into place on commit, so outPath never
    // holds half a segment. If a step fails, the temporary is discarded and an earlier file at
    // outPath stays.
    QSaveFile file(outPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(response.body) != response.body.size() || !file.commit())
        throw std::runtime_error("cannot write " + outPath.toStdString() + ": " + file.errorString().toStdString());
}

QCoro::Task<VideoDubTimeline> VideoDubService::getTimeline(QString jobId)
{
    QCoro::Task<HttpResponse> asking = send("GET", jobPath(jobId, u"/timeline"_s));
    const HttpResponse response = co_await std::move(asking);
    ensureOk(response);
    co_return VideoDubTimeline::fromJson(decodeObject(response.body));
}

QCoro::Task<VideoDubJobStatus> VideoDubService::pauseJob(QString jobId)
{
    // Body::Json only sets the Content-Type header; send() attaches no payload.
    QCoro::Task<HttpResponse> asking = send("POST", jobPath(jobId, u"/pause"_s), Body::Json);
    const HttpResponse response = co_await std::move(asking);
    ensureOk(response);
    const VideoDubJobStatus status = VideoDubJobStatus::fromJson(decodeObject(response.body));
    ensureSameJob(status.jobId, jobId);
    co_return status;
}

QCoro::Task<VideoDubJobStatus> VideoDubService::resumeJob(QString jobId)
{
    QCoro::Task<HttpResponse> asking = send("POST", jobPath(jobId, u"/resume"_s), Body::Json);
    const HttpResponse response = co_await std::move(asking);
    ensureOk(response);
    const VideoDubJobStatus status = VideoDubJobStatus::fromJson(decodeObject(response.body));
    ensureSameJob(status.jobId, jobId);
    co_return status;
}

QCoro::Task<> VideoDubService::deleteJob(QString jobId)
{
    // Only the status counts and the reply body is ignored. A job the server no longer knows
    // throws like any other failure if it answers with an error status.
    QCoro::Task<HttpResponse> asking = send("DELETE", jobPath(jobId));
    const HttpResponse response = co_await std::move(asking);
    ensureOk(response);
}

QCoro::Task<> VideoDubService::cleanupJobArtifacts(QString jobId)
{
    QCoro::Task<HttpResponse> asking = send("POST", jobPath(jobId, u"/cleanup"_s), Body::Json);
    const HttpResponse response = co_await std::move(asking);
    ensureOk(response);
}
