/*
 * Builds the status record positionally, so the values must keep the order of the struct's fields;
 * absent members become empty, zero or false.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_status.h"

#include "app/utils/json/json.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_json.h"

VideoDubJobStatus VideoDubJobStatus::fromJson(const ordered_json &json)
{
    using namespace videoDubJson;
    return {textOf(json, "jobId"), textOf(json, "status"), intOf(json, "progress"), textOf(json, "stage"),
        boolOf(json, "dubbingAvailable"), boolOf(json, "hasAudio"), textOf(json, "errorMessage")};
}
