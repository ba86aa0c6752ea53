/*
 * Decodes the synthesis settings from JSON bytes and answers two questions about them. Parsing and
 * the field readers throw on the first problem, so a returned config has all its required keys.
 * The two helpers work on the stored values and leave them unchanged.
 */
#include "host/archive/zelmora_tts_config.h"

#include "host/archive/strict_json.h"

#include <algorithm>

ZelmoraTtsConfig ZelmoraTtsConfig::decode(std::span<const std::uint8_t> bytes)
{
    using namespace strictJson;
    const Json object = Json::parse(bytes.begin(), bytes.end());
    ZelmoraTtsConfig config;
    config.schemaVersion = int64(object, "schemaVersion");
    config.runtimeId = string(object, "runtimeId");
    config.version = string(object, "version");
    config.sampleRate = int64(object, "sampleRate");
    config.hopLength = int64(object, "hopLength");
    config.vocosMels = int64(object, "vocosMels");
    config.vocosMelMean = float32(object, "vocosMelMean");
    config.vocosMelStd = float32(object, "vocosMelStd");
    config.channels = int64(object, "channels");
    config.vocabSize = int64(object, "vocabSize");
    config.maxTokens = int64(object, "maxTokens");
    config.maxFrames = int64(object, "maxFrames");
    config.speakers = stringList(object, "speakers");
    config.defaultVoiceIndex = int64(object, "defaultVoiceIndex");
    config.defaultVoiceName = string(object, "defaultVoiceName");
    config.defaultNfe = int64(object, "defaultNfe");
    config.mobileNfe = int64(object, "mobileNfe");
    config.defaultCfg = float32(object, "defaultCfg");
    // Stays empty when the key is absent or null, so users of the field must handle that case;
    // punctuationProsody below works alike.
    config.mobileCfg = optionalFloat32(object, "mobileCfg");
    config.defaultSolver = string(object, "defaultSolver");
    config.swayCoef = float32(object, "swayCoef");
    config.residualFlow = boolean(object, "residualFlow");
    config.punctuationProsody = optionalBoolean(object, "punctuationProsody");
    return config;
}

// Compares a lower-cased copy: "MidPoint" matches, "mid-point" does not, and defaultSolver keeps
// its spelling.
bool ZelmoraTtsConfig::isMidpointSolver() const
{
    std::string solver = defaultSolver;
    std::transform(solver.begin(), solver.end(), solver.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return solver == "midpoint";
}

// With residualFlow the value is capped at 10: 16 becomes 10, while 8 stays 8. Without it, 16
// stays 16.
std::int64_t ZelmoraTtsConfig::effectiveMobileNfe() const
{
    return residualFlow ? std::min<std::int64_t>(mobileNfe, 10) : mobileNfe;
}
