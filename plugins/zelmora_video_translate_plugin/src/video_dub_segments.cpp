/*
 * Converts a segment manifest from JSON, for server replies and the cached copy, and back to JSON
 * for writing that cache. Both directions use the same four keys, so a written manifest can be
 * read again.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_segments.h"

#include "app/utils/json/json.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_json.h"

VideoDubSegments VideoDubSegments::fromJson(const ordered_json &json)
{
    using namespace videoDubJson;
    VideoDubSegments manifest {textOf(json, "jobId"), intOf(json, "totalCount"), intOf(json, "readyCount"), {}};
    for (const ordered_json *item : objectsOf(json, "segments"))
        manifest.segments.append(VideoDubSegmentArtifact::fromJson(*item));
    return manifest;
}

ordered_json VideoDubSegments::toJson() const
{
    ordered_json json = ordered_json::object();
    json["jobId"] = jobId;
    json["totalCount"] = totalCount;
    json["readyCount"] = readyCount;
    // Starting from an array makes an empty list come out as [] and not as null.
    ordered_json entries = ordered_json::array();
    for (const VideoDubSegmentArtifact &segment : segments)
        entries.push_back(segment.toJson());
    json["segments"] = std::move(entries);
    return json;
}
