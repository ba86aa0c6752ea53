/*
 * Carries one dubbed segment between its JSON record and the struct, and cuts it down to a
 * timeline segment. Both conversions to structs are positional, so their values must follow the
 * order of the target's fields.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_segment_artifact.h"

#include "app/utils/json/json.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_json.h"

VideoDubSegmentArtifact VideoDubSegmentArtifact::fromJson(const ordered_json &json)
{
    using namespace videoDubJson;
    // The gender becomes "unknown" when the member is absent or null; an empty string stays empty.
    return {intOf(json, "index"), intOf(json, "startMs"), intOf(json, "endMs"), intOf(json, "dubbedStartMs"),
        intOf(json, "dubbedEndMs"), intOf(json, "audioDurationMs"), intOf(json, "sampleRate"), textOf(json, "speaker"),
        textOf(json, "speakerGender", QStringLiteral("unknown")), textOf(json, "emotion"), textOf(json, "voice"),
        textOf(json, "sourceText"), textOf(json, "translatedText"), boolOf(json, "ready")};
}

ordered_json VideoDubSegmentArtifact::toJson() const
{
    // The keys are those fromJson reads, so a written record can be read back; rename a key in
    // both places.
    ordered_json json = ordered_json::object();
    json["index"] = index;
    json["startMs"] = startMs;
    json["endMs"] = endMs;
    json["dubbedStartMs"] = dubbedStartMs;
    json["dubbedEndMs"] = dubbedEndMs;
    json["audioDurationMs"] = audioDurationMs;
    json["sampleRate"] = sampleRate;
    json["speaker"] = speaker;
    json["speakerGender"] = speakerGender;
    json["emotion"] = emotion;
    json["voice"] = voice;
    json["sourceText"] = sourceText;
    json["translatedText"] = translatedText;
    json["ready"] = ready;
    return json;
}

DubSegment VideoDubSegmentArtifact::toTimelineSegment() const
{
    // Speaker, emotion, voice, sample rate, index and the ready flag are left behind.
    return {startMs, endMs, dubbedStartMs, dubbedEndMs, audioDurationMs, sourceText, translatedText};
}
