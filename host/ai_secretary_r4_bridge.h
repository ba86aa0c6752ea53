#pragma once

#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "host/notification_center.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class AudioRecorder;
class MicrophonePermission;
class SpeechRecogniser;
class TickSource;
class ZelmoraORTRunControl;

// The native end of speech recognition and dictation ("com.zelmora.app/secretary_r4" with its event channel):
// records one WAV file from the microphone, prepares at most one recogniser and transcribes recordings and files,
// streaming status, level and progress events. Recognition jobs run one at a time on the bridge's serial queue;
// recording runs on the main thread; answers and events reach App on the main thread. A model load announces
// itself process-wide so that the synthesis bridge drops its idle engine, and the other way round.
class AiSecretaryR4Bridge {
public:
    static constexpr const char *kChannelName = "com.zelmora.app/secretary_r4";
    static constexpr const char *kEventChannelName = "com.zelmora.app/secretary_r4/events";
    static constexpr const char *kQueueLabel = "com.zelmora.secretary.vospel";
    // Below this much available memory a running transcription is cancelled.
    static constexpr std::uint64_t kMemoryThreshold = 100663296;
    static constexpr std::chrono::milliseconds kMemoryWatchInterval {250};
    static constexpr std::chrono::milliseconds kLevelInterval {200};
    static constexpr double kMaxRecordingSeconds = 180.0;

    using RecogniserFactory = std::function<std::shared_ptr<SpeechRecogniser>(const std::filesystem::path &modelPath,
        const std::string &expectedSha256, std::shared_ptr<ZelmoraORTRunControl> control)>;
    using RecorderFactory = std::function<std::unique_ptr<AudioRecorder>()>;

    // What the bridge works with; every empty member takes the program's own.
    struct Dependencies {
        RecogniserFactory makeRecogniser; // the on-device recogniser
        std::shared_ptr<MicrophonePermission> permission; // always authorised on the desktop
        RecorderFactory makeRecorder; // the default microphone through Qt Multimedia
        std::shared_ptr<TickSource> ticks; // steady-clock threads
        std::function<std::uint64_t()> availableMemory; // ZelmoraAvailableProcessMemory
        std::filesystem::path recordingFolder; // the private temporary folder
    };

    explicit AiSecretaryR4Bridge(BinaryMessenger messenger, Dependencies dependencies = {});
    // Cancels the work in flight and discards the recording; jobs not started yet are dropped.
    ~AiSecretaryR4Bridge();
    AiSecretaryR4Bridge(const AiSecretaryR4Bridge &) = delete;
    AiSecretaryR4Bridge &operator=(const AiSecretaryR4Bridge &) = delete;

    // The file of the current or kept recording, if any.
    std::optional<std::filesystem::path> recordingPath() const;

private:
    class State;

    std::shared_ptr<State> m_state;
    MethodChannel m_channel;
    EventChannel m_events;
    NotificationCenter::Token m_peerModelObserver = 0;
};
