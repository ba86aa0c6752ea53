#pragma once

#include "plugins/zelmora_video_translate_plugin/src/dub_segment.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_tools_manifest.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// How far the media tools are from ready, with a Kazakh label.
struct ToolsProgress {
    double fraction = 0.0;
    QString label;
};

using ToolsProgressCallback = std::function<void(const ToolsProgress &)>;

// The media operations the dubbing needs on local files: make the tools ready, measure a video, take its sound for
// the upload, and lay the dubbed sound under the picture, slowing passages where the dub is longer.
class MediaTools {
public:
    virtual ~MediaTools() = default;

    // The tools the dubbing screen uses: the video plug-in first, the system's ffmpeg where it fails.
    static std::unique_ptr<MediaTools> create();

    // Throws when the tools cannot be made ready.
    virtual QCoro::Task<> ensureReady(std::optional<VideoDubToolsManifest> manifest, ToolsProgressCallback onProgress)
        = 0;
    virtual QCoro::Task<double> probeDurationSeconds(QString videoPath) = 0;
    // Answers the path of the written audio file, which may differ from outPath: callers use the answer.
    virtual QCoro::Task<QString> extractAudio(QString videoPath, QString outPath) = 0;
    virtual QCoro::Task<QString> remux(
        QString videoPath, QString audioPath, QString outPath, QList<DubSegment> timeline)
        = 0;
};
