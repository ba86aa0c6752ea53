#include "plugins/zelmora_video_translate_plugin/native/zelmora_video_translate_plugin.h"

#include "engine/plugin_registrar.h"

void ZelmoraVideoTranslatePlugin::registerWithRegistrar(PluginRegistrar &registrar)
{
    registrar.addPlugin(std::make_unique<ZelmoraVideoTranslatePlugin>(registrar.messenger()));
}

ZelmoraVideoTranslatePlugin::ZelmoraVideoTranslatePlugin(BinaryMessenger messenger)
    : m_channel(std::move(messenger), kChannelName)
{
    // The channel is a member, so its handler goes with the plug-in.
    m_channel.setMethodCallHandler(
        [this](const MethodCall &call, MethodResult result) { handleMethodCall(call, std::move(result)); });
}

void ZelmoraVideoTranslatePlugin::handleMethodCall(const MethodCall &, MethodResult result)
{
    result.notImplemented();
}
