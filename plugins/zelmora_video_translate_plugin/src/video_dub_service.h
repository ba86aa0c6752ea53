#pragma once

#include "plugins/zelmora_video_translate_plugin/src/video_dub_config.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_client.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_status.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_segments.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_timeline.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_tools_manifest.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_voices.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <qcoro/qcorotask.h>

class HttpClient;
class HttpHeaders;
struct HttpResponse;

// The client of the dubbing server under "/api/VideoDub": readiness, voices, jobs, their segments and timeline.
// One per dubbing screen, over a plain client of its own (no regional routing, no retries). Failures are
// VideoDubException (401/403: VideoDubAuthRequiredException; no dubbing interface: VideoDubUnavailableException);
// transport failures pass through as HttpError. A status or segment reply that names another job is a FormatError.
class VideoDubService : public VideoDubJobClient {
public:
    VideoDubService(VideoDubConfig config, std::unique_ptr<HttpClient> client);
    ~VideoDubService() override;

    // Over a platform client with the process's settings.
    static std::unique_ptr<VideoDubService> create(VideoDubConfig config);

    QCoro::Task<> ensureAvailable() override;
    QCoro::Task<VideoDubVoices> getVoices() override;
    QCoro::Task<VideoDubToolsManifest> getToolsManifest() override;
    // Uploads the extracted sound and answers the new job's id. An id that could not name a folder fails.
    QCoro::Task<QString> createJob(
        QString audioPath, QString targetLanguage, QString voice, double durationSeconds) override;
    QCoro::Task<VideoDubJobStatus> getStatus(QString jobId) override;
    QCoro::Task<VideoDubSegments> getSegments(QString jobId) override;
    // Writes the segment's raw audio to outPath, replacing any file there.
    QCoro::Task<> downloadSegmentAudio(QString jobId, qint64 index, QString outPath) override;
    QCoro::Task<VideoDubTimeline> getTimeline(QString jobId) override;
    QCoro::Task<VideoDubJobStatus> pauseJob(QString jobId) override;
    QCoro::Task<VideoDubJobStatus> resumeJob(QString jobId) override;
    QCoro::Task<> deleteJob(QString jobId) override;
    QCoro::Task<> cleanupJobArtifacts(QString jobId) override;
    // Closes the client; it must be the last call.
    void dispose() override;

private:
    enum class Body { None, Json };

    QUrl uri(const QString &path) const;
    QString jobPath(const QString &jobId, const QString &suffix = {}) const;
    QCoro::Task<HttpHeaders> headers(Body body = Body::None);
    QCoro::Task<HttpResponse> send(QByteArray method, QString path, Body body = Body::None);
    HttpClient &client() const;

    static void ensureOk(const HttpResponse &response);
    // FormatError when a reply names another job than the one asked about.
    static void ensureSameJob(const QString &answered, const QString &asked);
    static nlohmann::ordered_json decodeObject(const QByteArray &body);
    static QString responseError(const QByteArray &body, const QString &fallback);

    VideoDubConfig m_config;
    std::unique_ptr<HttpClient> m_client;
};
