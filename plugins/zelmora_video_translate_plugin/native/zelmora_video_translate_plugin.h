#pragma once

#include "engine/engine_plugin.h"
#include "engine/method_channel.h"

#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

class PluginRegistrar;

// Native media operations for dubbing, offered on the channel "zelmora_video_translate_plugin": a file's duration,
// its sound as M4A, a trimmed copy, the sound compressed for speech, and a video laid out along a dub's timeline
// with the dubbed sound under it. The channel's thread only checks the arguments; each operation runs on one of the
// plug-in's workers and answers from there (MethodResult brings the answer to the main thread).
class ZelmoraVideoTranslatePlugin : public EnginePlugin {
public:
    static constexpr const char *kChannelName = "zelmora_video_translate_plugin";
    static constexpr const char *kPluginKey = "ZelmoraVideoTranslatePlugin";

    // Creates the channel on the registrar's messenger and a plug-in that answers it; the registrar keeps both.
    static void registerWithRegistrar(PluginRegistrar &registrar);

    explicit ZelmoraVideoTranslatePlugin(BinaryMessenger messenger);
    // Breaks off running operations and waits for their workers.
    ~ZelmoraVideoTranslatePlugin() override;

    void handleMethodCall(const MethodCall &call, MethodResult result);

private:
    // Runs an operation on a worker; what it throws is the error answer (fallback when it carries no text of ours).
    void runOperation(MethodResult result, const char *fallback, std::function<EncodableValue()> operation);

    QThreadPool m_workers;
    std::unique_ptr<std::atomic<bool>> m_stopping = std::make_unique<std::atomic<bool>>(false);
    MethodChannel m_channel;
};
