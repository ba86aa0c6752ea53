#include "host/zelmora_tts_bridge.h"

ZelmoraTtsBridge::ZelmoraTtsBridge(BinaryMessenger messenger)
    : m_channel(std::move(messenger), kChannelName)
{
    m_channel.setMethodCallHandler([](const MethodCall &, MethodResult result) { result.notImplemented(); });
}
