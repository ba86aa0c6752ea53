#pragma once

#include "host/archive/zelmora_tts_config.h"
#include "host/inference/zelmora_ort_in_memory_session.h"

#include <filesystem>

// What the synthesis engine is built from: the configuration and the three sessions of a synthesis archive, read
// in the engine's order (configuration first, so a broken archive fails before any model is built).
struct ZelmoraTtsModel {
    ZelmoraTtsConfig config;
    ZelmoraORTInMemorySession frontendSession;
    ZelmoraORTInMemorySession flowSession;
    ZelmoraORTInMemorySession vocoderSession;

    // The machine's active processors held to 2 to 6.
    static std::int32_t defaultIntraOpThreads();

    // Throws the reader's ZelmoraTtsError, the JSON library's error for a bad configuration, or the wrapper's
    // ZelmoraORTError; nothing is kept then.
    static ZelmoraTtsModel load(const std::filesystem::path &modelURL, const std::optional<std::string> &expectedSha256,
        std::int32_t intraOpThreads = defaultIntraOpThreads());
};
