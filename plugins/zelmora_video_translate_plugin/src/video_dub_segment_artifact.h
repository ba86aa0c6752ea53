#pragma once

#include "plugins/zelmora_video_translate_plugin/src/dub_segment.h"

#include <QString>
#include <nlohmann/json_fwd.hpp>

// One entry of a job's segment manifest: a passage whose dubbed speech the server serves as raw PCM (mono,
// 16-bit little-endian, at sampleRate). Written back to disk with the same keys.
struct VideoDubSegmentArtifact {
    // The segment number, also the name of its audio file.
    qint64 index = 0;
    qint64 startMs = 0;
    qint64 endMs = 0;
    qint64 dubbedStartMs = 0;
    qint64 dubbedEndMs = 0;
    qint64 audioDurationMs = 0;
    qint64 sampleRate = 0;
    QString speaker;
    QString speakerGender = QStringLiteral("unknown");
    QString emotion;
    QString voice;
    QString sourceText;
    QString translatedText;
    // Its audio can be downloaded.
    bool ready = false;

    static VideoDubSegmentArtifact fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    DubSegment toTimelineSegment() const;

    bool operator==(const VideoDubSegmentArtifact &) const = default;
};
