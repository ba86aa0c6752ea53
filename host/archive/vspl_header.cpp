/*
 * Decodes the recognition header and derives two values from it. A bad key throws out of fromJson,
 * so the caller never gets a half-filled header.
 */
#include "host/archive/vspl_header.h"

#include "host/archive/strict_json.h"

#include <algorithm>

VsplHeader VsplHeader::fromJson(const nlohmann::ordered_json &object)
{
    using namespace strictJson;
    VsplHeader header;
    header.schemaVersion = int64(object, "schemaVersion");
    header.runtimeId = string(object, "runtimeId");
    header.modelName = string(object, "modelName");
    header.version = string(object, "version");
    header.sourceFingerprint = string(object, "sourceFingerprint");
    header.sampleRate = int64(object, "sampleRate");
    header.windowSamples = int64(object, "windowSamples");
    header.pelBlankId = int64(object, "pelBlankId");
    header.vosBlankId = int64(object, "vosBlankId");
    header.tdtDurations = optionalInt64List(object, "tdtDurations");
    header.vosTimeScale = float64(object, "vosTimeScale");
    for (const nlohmann::ordered_json &entry : array(object, "entries"))
        header.entries.push_back(VsplEntryRecord::fromJson(entry));
    return header;
}

// Only an absent or null list is replaced; one that is present but empty is returned empty.
std::vector<std::int64_t> VsplHeader::tdtDurationsOrDefault() const
{
    return tdtDurations.value_or(std::vector<std::int64_t> {0, 1, 2, 3, 4});
}

// A scale of 1 gives 0.04 s and 0.5 gives 0.08 s. The floor of 0.1 limits the result to 0.4 s and
// keeps a zero scale from dividing by zero.
double VsplHeader::vosFrameSeconds() const
{
    return 0.04 / std::max(vosTimeScale, 0.1);
}
