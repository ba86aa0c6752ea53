#pragma once

#include "plugins/zelmora_video_translate_plugin/src/video_dub_segment_artifact.h"

#include <QList>

// A job's segment manifest: how many segments there will be, how many are ready, and each entry.
struct VideoDubSegments {
    QString jobId;
    qint64 totalCount = 0;
    qint64 readyCount = 0;
    QList<VideoDubSegmentArtifact> segments;

    static VideoDubSegments fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
};
