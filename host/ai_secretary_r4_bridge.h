#pragma once

#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"

// The native end of speech recognition and recording: the method channel and its event channel. The recogniser is
// not built yet: every method is answered as not implemented, and nothing listens on the event channel.
class AiSecretaryR4Bridge {
public:
    static constexpr const char *kChannelName = "com.zelmora.app/secretary_r4";
    static constexpr const char *kEventChannelName = "com.zelmora.app/secretary_r4/events";

    explicit AiSecretaryR4Bridge(BinaryMessenger messenger);

private:
    MethodChannel m_channel;
    EventChannel m_events;
};
