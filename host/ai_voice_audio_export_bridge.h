#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

// The native end of merging voice-note audio. Not built yet: every method is answered as not implemented.
class AiVoiceAudioExportBridge {
public:
    static constexpr const char *kChannelName = "com.zelmora.app/voice_audio";

    explicit AiVoiceAudioExportBridge(BinaryMessenger messenger);

private:
    MethodChannel m_channel;
};
