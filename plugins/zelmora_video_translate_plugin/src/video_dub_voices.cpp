/*
 * Reads the server's voice list from JSON, keeping no more than kMostVoices entries.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_voices.h"

#include "app/utils/json/json.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_json.h"

VideoDubVoice VideoDubVoice::fromJson(const ordered_json &json)
{
    using namespace videoDubJson;
    const std::optional<QString> name = text(member(json, "name"));
    // A voice without a label shows its name instead; with neither, both stay empty.
    return {name.value_or(QString()), text(member(json, "label")).value_or(name.value_or(QString()))};
}

VideoDubVoices VideoDubVoices::fromJson(const ordered_json &json)
{
    VideoDubVoices voices {videoDubJson::textOf(json, "defaultVoice", QStringLiteral("Kore")), {}};
    for (const ordered_json *item : videoDubJson::objectsOf(json, "voices")) {
        // Checked before appending, so the 64th voice is kept and the loop stops at the 65th.
        if (voices.voices.size() == kMostVoices)
            break;
        voices.voices.append(VideoDubVoice::fromJson(*item));
    }
    return voices;
}
