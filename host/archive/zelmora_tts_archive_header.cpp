/*
 * Decodes the synthesis header, throwing at the first key that does not fit.
 */
#include "host/archive/zelmora_tts_archive_header.h"

#include "host/archive/strict_json.h"

ZelmoraTtsArchiveHeader ZelmoraTtsArchiveHeader::fromJson(const nlohmann::ordered_json &object)
{
    using namespace strictJson;
    ZelmoraTtsArchiveHeader header;
    header.schemaVersion = int64(object, "schemaVersion");
    header.runtimeId = string(object, "runtimeId");
    header.modelName = string(object, "modelName");
    header.version = string(object, "version");
    header.sourceFingerprint = string(object, "sourceFingerprint");
    // Entries keep the header's order and any repeated names; duplicates are refused later, when
    // the reader calls setEntries.
    for (const nlohmann::ordered_json &entry : array(object, "entries"))
        header.entries.push_back(ZelmoraTtsArchiveEntry::fromJson(entry));
    return header;
}
