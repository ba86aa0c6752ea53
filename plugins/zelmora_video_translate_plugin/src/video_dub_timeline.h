#pragma once

#include "plugins/zelmora_video_translate_plugin/src/dub_segment.h"

#include <QList>

// A job's translated timeline: the server's summary and the passages in order.
struct VideoDubTimeline {
    QString summary;
    QList<DubSegment> segments;

    static VideoDubTimeline fromJson(const nlohmann::ordered_json &json);
};
