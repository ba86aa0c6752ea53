#pragma once

// Native media operations for dubbing, offered on the channel "zelmora_video_translate_plugin".
class ZelmoraVideoTranslatePlugin {
public:
    static constexpr const char *kChannelName = "zelmora_video_translate_plugin";
};
