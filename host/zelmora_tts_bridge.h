#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host/notification_center.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class ZelmoraTtsEngine;

// The native end of speech synthesis ("com.zelmora.app/zelmora_tts"): checks and installs synthesis archives,
// prepares at most one synthesiser and writes each synthesised chunk as a WAV file. Engine work runs one job at a
// time on the bridge's serial queue; hash checks and the bundled-archive copy run on the global pool; answers reach
// App on the main thread. A model load announces itself process-wide so that the speech recogniser drops its idle
// engine, and the bridge drops its own idle engine when the recogniser announces a load.
class ZelmoraTtsBridge {
public:
    static constexpr const char *kChannelName = "com.zelmora.app/zelmora_tts";
    static constexpr const char *kQueueLabel = "com.zelmora.tts.engine";
    static constexpr const char *kBundledArchiveAsset = "assets/offline/tts/model.vspl";
    static constexpr const char *kModelsFolderName = "zelmora_tts_models";

    // Builds the engine for an archive and its expected SHA-256; throws what the construction throws.
    using EngineFactory = std::function<std::shared_ptr<const ZelmoraTtsEngine>(
        const std::filesystem::path &modelURL, const std::string &expectedSha256)>;

    // makeEngine: empty means loadEngine.
    explicit ZelmoraTtsBridge(BinaryMessenger messenger, EngineFactory makeEngine = {});
    // Cancels a synthesis in flight; jobs not started yet are dropped.
    ~ZelmoraTtsBridge();
    ZelmoraTtsBridge(const ZelmoraTtsBridge &) = delete;
    ZelmoraTtsBridge &operator=(const ZelmoraTtsBridge &) = delete;

    static std::shared_ptr<const ZelmoraTtsEngine> loadEngine(
        const std::filesystem::path &modelURL, const std::string &expectedSha256);

private:
    struct State;

    void handle(const MethodCall &call, MethodResult result);

    // Shared with the queued jobs, which hold it weakly: a job that finds it gone does nothing.
    std::shared_ptr<State> m_state;
    MethodChannel m_channel;
    NotificationCenter::Token m_peerModelObserver = 0;
};
