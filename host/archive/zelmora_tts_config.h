#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The synthesis model's configuration, the archive entry "tts_config.json". Integers are signed 64-bit, floats
// 32-bit; every key is required except mobileCfg and punctuationProsody.
struct ZelmoraTtsConfig {
    std::int64_t schemaVersion = 0;
    std::string runtimeId;
    std::string version;
    std::int64_t sampleRate = 0;
    std::int64_t hopLength = 0;
    std::int64_t vocosMels = 0;
    float vocosMelMean = 0;
    float vocosMelStd = 0;
    std::int64_t channels = 0;
    std::int64_t vocabSize = 0;
    std::int64_t maxTokens = 0;
    std::int64_t maxFrames = 0;
    std::vector<std::string> speakers;
    std::int64_t defaultVoiceIndex = 0;
    std::string defaultVoiceName;
    std::int64_t defaultNfe = 0;
    std::int64_t mobileNfe = 0;
    float defaultCfg = 0;
    std::optional<float> mobileCfg;
    std::string defaultSolver;
    float swayCoef = 0;
    bool residualFlow = false;
    std::optional<bool> punctuationProsody;

    // Decodes the entry's bytes; the JSON library's exception when they are not JSON, a required key is missing or
    // a value has the wrong type.
    static ZelmoraTtsConfig decode(std::span<const std::uint8_t> bytes);

    // "midpoint" in any case selects the midpoint solver.
    bool isMidpointSolver() const;
    // The step count used when a request names none: mobileNfe, at most 10 for a residual flow.
    std::int64_t effectiveMobileNfe() const;
};
