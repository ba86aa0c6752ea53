#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

// One entry of a model archive: its bytes lie at offset, plainLength long, with this SHA-256 (hex, either case).
struct VsplEntryRecord {
    std::string name;
    std::uint64_t offset = 0;
    std::int64_t plainLength = 0;
    std::string plainSha256;

    // Every key required, others ignored; the JSON library's exception on a missing key, a wrong type or a number
    // that does not fit.
    static VsplEntryRecord fromJson(const nlohmann::ordered_json &object);
};

// The synthesis reader's entry record is the same record.
using ZelmoraTtsArchiveEntry = VsplEntryRecord;
