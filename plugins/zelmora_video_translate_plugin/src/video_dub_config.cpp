/*
 * Calls the opener's optional callbacks so that a missing one, or one throwing a std::exception,
 * yields a default.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_config.h"

#include "app/theme/display_settings.h"

bool VideoDubConfig::isUsingZazeScript() const
{
    try {
        // An empty callback short-circuits to false without being called.
        return isZazeScriptEnabled && isZazeScriptEnabled();
    } catch (const std::exception &) {
        return false;
    }
}

QString VideoDubConfig::localize(const QString &text) const
{
    if (!textLocalizer)
        return text;
    try {
        return textLocalizer(text);
    } catch (const std::exception &) {
        return text;
    }
}
