#include "host/ai_secretary_r4_bridge.h"

AiSecretaryR4Bridge::AiSecretaryR4Bridge(BinaryMessenger messenger)
    : m_channel(messenger, kChannelName)
    , m_events(messenger, kEventChannelName)
{
    m_channel.setMethodCallHandler([](const MethodCall &, MethodResult result) { result.notImplemented(); });
}
