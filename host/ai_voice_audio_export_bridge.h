#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

// The native end of merging voice-note audio ("com.zelmora.app/voice_audio"): "mergeAudio" joins the listed
// recordings into one WAV file on the bridge's serial queue, one merge at a time, and "cancelExport" stops the
// running one. Answers reach App on the main thread.
class AiVoiceAudioExportBridge {
public:
    static constexpr const char *kChannelName = "com.zelmora.app/voice_audio";
    static constexpr const char *kQueueLabel = "com.zelmora.voice.export";

    // The joiner with its cancel test; the default joins with no separator into the private temporary folder.
    using Join = std::function<std::filesystem::path(
        const std::vector<std::filesystem::path> &files, const std::function<bool()> &cancelled)>;

    explicit AiVoiceAudioExportBridge(BinaryMessenger messenger, Join join = {});
    // Cancels a running merge; jobs not started yet are dropped.
    ~AiVoiceAudioExportBridge();
    AiVoiceAudioExportBridge(const AiVoiceAudioExportBridge &) = delete;
    AiVoiceAudioExportBridge &operator=(const AiVoiceAudioExportBridge &) = delete;

private:
    struct State;

    void handle(const MethodCall &call, MethodResult result);

    std::shared_ptr<State> m_state;
    MethodChannel m_channel;
};
