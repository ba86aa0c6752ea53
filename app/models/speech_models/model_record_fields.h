#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>
#include <string_view>

// Readers of the members of release and installed-model records, shared by the four records.
namespace modelRecordFields {

// A text member: empty when absent or null; throws ModelRecordTypeError when it holds anything but a string.
QString strictText(const ordered_json &map, std::string_view key);
// Any scalar member in its text form ("42" for a number), trimmed; empty when absent, null or not a scalar.
QString looseText(const ordered_json &map, std::string_view key);
// A JSON integer member (never a real or a text), or none.
std::optional<qint64> integer(const ordered_json &map, std::string_view key);
// A number member truncated toward zero, or none for anything else.
std::optional<qint64> truncatedNumber(const ordered_json &map, std::string_view key);
// True when every character is a hexadecimal digit (lower-case only unless anyCase) and there are `length`.
bool isHex(QStringView text, qsizetype length, bool anyCase = false);

} // namespace modelRecordFields
