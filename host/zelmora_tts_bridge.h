#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

// The native end of speech synthesis. Not built yet: every method is answered as not implemented.
class ZelmoraTtsBridge {
public:
    static constexpr const char *kChannelName = "com.zelmora.app/zelmora_tts";

    explicit ZelmoraTtsBridge(BinaryMessenger messenger);

private:
    MethodChannel m_channel;
};
