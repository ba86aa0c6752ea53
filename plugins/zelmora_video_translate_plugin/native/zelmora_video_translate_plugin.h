#pragma once

#include "engine/engine_plugin.h"
#include "engine/method_channel.h"

class PluginRegistrar;

// Native media operations for dubbing, offered on the channel "zelmora_video_translate_plugin". The operations
// are not built yet: every method is answered as not implemented.
class ZelmoraVideoTranslatePlugin : public EnginePlugin {
public:
    static constexpr const char *kChannelName = "zelmora_video_translate_plugin";
    static constexpr const char *kPluginKey = "ZelmoraVideoTranslatePlugin";

    // Creates the channel on the registrar's messenger and a plug-in that answers it; the registrar keeps both.
    static void registerWithRegistrar(PluginRegistrar &registrar);

    explicit ZelmoraVideoTranslatePlugin(BinaryMessenger messenger);

    void handleMethodCall(const MethodCall &call, MethodResult result);

private:
    MethodChannel m_channel;
};
