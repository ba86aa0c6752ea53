/*
 * Builds a timeline segment from a JSON object, key by key.
 */
#include "plugins/zelmora_video_translate_plugin/src/dub_segment.h"

#include "app/utils/json/json.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_json.h"

DubSegment DubSegment::fromJson(const ordered_json &json)
{
    using namespace videoDubJson;
    // Values are matched by position, so their order must follow DubSegment's members.
    return {intOf(json, "startMs"), intOf(json, "endMs"), intOf(json, "dubbedStartMs"), intOf(json, "dubbedEndMs"),
        intOf(json, "dubbedAudioDurationMs"), textOf(json, "sourceText"), textOf(json, "translatedText")};
}
