/*
 * Builds an entry record from its JSON object; the braces fill fields by position, so the calls
 * follow declaration order.
 */
#include "host/archive/vspl_entry_record.h"

#include "host/archive/strict_json.h"

VsplEntryRecord VsplEntryRecord::fromJson(const nlohmann::ordered_json &object)
{
    return VsplEntryRecord {strictJson::string(object, "name"), strictJson::uint64(object, "offset"),
        strictJson::int64(object, "plainLength"), strictJson::string(object, "plainSha256")};
}
