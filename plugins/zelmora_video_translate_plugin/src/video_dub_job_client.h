/*
 * Declares the dubbing server's operations as an abstract interface of coroutines, so callers such
 * as the finalizer depend on neither transport nor implementation. Strings are passed by value,
 * which lets an implementing coroutine keep them in its own frame across suspensions. Failures
 * reach the caller as exceptions out of the awaited task.
 */
#pragma once

#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_status.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_segments.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_timeline.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_tools_manifest.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_voices.h"

#include <QString>
#include <qcoro/qcorotask.h>

// What the dubbing screen asks of the dubbing server; VideoDubService over HTTP, a fake in tests.
class VideoDubJobClient {
public:
    // Virtual so that an implementation can be deleted through a pointer to this interface.
    virtual ~VideoDubJobClient() = default;

    virtual QCoro::Task<> ensureAvailable() = 0;
    virtual QCoro::Task<VideoDubVoices> getVoices() = 0;
    virtual QCoro::Task<VideoDubToolsManifest> getToolsManifest() = 0;
    // An empty voice sends none.
    virtual QCoro::Task<QString> createJob(
        QString audioPath, QString targetLanguage, QString voice, double durationSeconds)
        = 0;
    virtual QCoro::Task<VideoDubJobStatus> getStatus(QString jobId) = 0;
    virtual QCoro::Task<VideoDubSegments> getSegments(QString jobId) = 0;
    virtual QCoro::Task<> downloadSegmentAudio(QString jobId, qint64 index, QString outPath) = 0;
    // The finalizer survives a failure of this call and goes on without a fresh timeline.
    virtual QCoro::Task<VideoDubTimeline> getTimeline(QString jobId) = 0;
    virtual QCoro::Task<VideoDubJobStatus> pauseJob(QString jobId) = 0;
    virtual QCoro::Task<VideoDubJobStatus> resumeJob(QString jobId) = 0;
    virtual QCoro::Task<> deleteJob(QString jobId) = 0;
    // Called by the finalizer once the result is done; a failure there is logged and does not undo
    // the video.
    virtual QCoro::Task<> cleanupJobArtifacts(QString jobId) = 0;
    virtual void dispose() = 0;
};
