/*
 * Converts the job record to and from JSON, with both methods sharing the same keys, so a key
 * renamed in one must be renamed in the other.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_active_task.h"

#include "app/utils/json/json.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_json.h"

namespace {

bool isTrue(const ordered_json *value)
{
    // The type check comes before the get call, which throws on other kinds; a null pointer, 1 or
    // "true" therefore reads as false.
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace

VideoDubActiveTask VideoDubActiveTask::fromJson(const ordered_json &json)
{
    using namespace videoDubJson;
    VideoDubActiveTask task;
    task.jobId = textOf(json, "jobId");
    task.sourceVideoPath = textOf(json, "sourceVideoPath");
    task.displayName = textOf(json, "displayName");
    bool ok = false;
    const double duration = text(member(json, "durationSeconds")).value_or(QString()).toDouble(&ok);
    // Text that does not parse, the empty string included, gives 0.0; "12.5" gives 12.5.
    task.durationSeconds = ok ? duration : 0.0;
    task.targetLanguage = textOf(json, "targetLanguage", QStringLiteral("kk"));
    task.voice = text(member(json, "voice"));
    task.monitoringPaused = isTrue(member(json, "monitoringPaused"));
    task.finalizationPending = isTrue(member(json, "finalizationPending"));
    return task;
}

ordered_json VideoDubActiveTask::toJson() const
{
    ordered_json json = ordered_json::object();
    json["jobId"] = jobId;
    json["sourceVideoPath"] = sourceVideoPath;
    json["displayName"] = displayName;
    json["durationSeconds"] = durationSeconds;
    json["targetLanguage"] = targetLanguage;
    // No voice is written as null, keeping the key present; both arms are ordered_json so the
    // conditional has one type.
    json["voice"] = voice ? ordered_json(*voice) : ordered_json(nullptr);
    json["monitoringPaused"] = monitoringPaused;
    json["finalizationPending"] = finalizationPending;
    return json;
}
