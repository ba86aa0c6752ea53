#pragma once

#include "host/archive/vspl_entry_record.h"

#include <optional>
#include <vector>

// The JSON header of a speech-recognition archive: the shared keys and the recogniser's model parameters.
struct VsplHeader {
    std::int64_t schemaVersion = 0;
    std::string runtimeId;
    std::string modelName;
    std::string version;
    std::string sourceFingerprint;
    std::int64_t sampleRate = 0;
    std::int64_t windowSamples = 0;
    std::int64_t pelBlankId = 0;
    std::int64_t vosBlankId = 0;
    std::optional<std::vector<std::int64_t>> tdtDurations; // absent and empty differ
    double vosTimeScale = 0;
    std::vector<VsplEntryRecord> entries;

    // Every key required except tdtDurations; the JSON library's exception otherwise.
    static VsplHeader fromJson(const nlohmann::ordered_json &object);

    // The duration values the recogniser uses: 0 to 4 when the header has none.
    std::vector<std::int64_t> tdtDurationsOrDefault() const;
    // Frame length of the bridge reader in seconds: 0.04 / max(vosTimeScale, 0.1).
    double vosFrameSeconds() const;
};
