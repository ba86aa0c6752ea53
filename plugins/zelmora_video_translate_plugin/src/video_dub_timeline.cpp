/*
 * Builds a timeline from the server's JSON: the summary text, then one DubSegment for each object
 * found under "segments", appended in the order objectsOf gives them.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_timeline.h"

#include "app/utils/json/json.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_json.h"

VideoDubTimeline VideoDubTimeline::fromJson(const ordered_json &json)
{
    VideoDubTimeline timeline {videoDubJson::textOf(json, "summary"), {}};
    for (const ordered_json *item : videoDubJson::objectsOf(json, "segments"))
        timeline.segments.append(DubSegment::fromJson(*item));
    return timeline;
}
