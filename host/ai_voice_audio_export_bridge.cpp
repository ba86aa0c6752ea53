#include "host/ai_voice_audio_export_bridge.h"

AiVoiceAudioExportBridge::AiVoiceAudioExportBridge(BinaryMessenger messenger)
    : m_channel(std::move(messenger), kChannelName)
{
    m_channel.setMethodCallHandler([](const MethodCall &, MethodResult result) { result.notImplemented(); });
}
