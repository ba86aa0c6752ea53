#pragma once

#include "host/archive/vspl_entry_record.h"

#include <vector>

// The JSON header of a speech-synthesis archive: the shared keys only.
struct ZelmoraTtsArchiveHeader {
    std::int64_t schemaVersion = 0;
    std::string runtimeId;
    std::string modelName;
    std::string version;
    std::string sourceFingerprint;
    std::vector<ZelmoraTtsArchiveEntry> entries;

    // Every key required; the JSON library's exception otherwise.
    static ZelmoraTtsArchiveHeader fromJson(const nlohmann::ordered_json &object);
};
