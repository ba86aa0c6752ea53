#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Value rules shared by the article records: the text form of a member, the integer readers (truncating or
// rounding reals), clamped percentages, metadata maps and ISO times.
namespace articleValues {

// A string as it stands, any other value in its text form ("12.0", "true", "[a, b]"); none for null.
std::optional<QString> textOf(const ordered_json &value);
// A decimal integer with an optional sign and white space around it; none for anything else or an overflow.
std::optional<qint64> parseDecimal(const QString &text);
// Integers as they stand, reals truncated toward zero, decimal texts; none otherwise.
std::optional<qint64> truncatedInteger(const ordered_json &value);
// Integers as they stand, reals to the nearest integer (halves away from zero), decimal texts; none otherwise.
std::optional<qint64> roundedInteger(const ordered_json &value);
qint64 clampPercent(qint64 value);
// The member "metadata" copied when it is an object; none otherwise.
std::optional<ordered_json> metadataOf(const ordered_json &object);
// The reading progress of a liked or saved entry: the member "readPercent", else (when that is absent or null)
// the first present of the metadata's "readPercent", "percent" and "progressPercent"; rounded and clamped to
// 0..100; none when unreadable.
std::optional<qint64> entryReadPercent(const ordered_json &object, const std::optional<ordered_json> &metadata);
// The member's text parsed as an ISO 8601 time, in UTC epoch microseconds; 0 (the epoch) when it is absent or
// does not parse.
qint64 isoMicrosOrEpoch(const ordered_json &value);
// The object's members under their keys in lower case, in object order; where two keys differ only in case, the
// later value wins at the earlier key's place. The values stay in the object.
using LowerCasedMembers = std::vector<std::pair<std::string, const ordered_json *>>;
LowerCasedMembers lowerCasedMembers(const ordered_json &object);
// The value under the lower-case key; null when there is none.
const ordered_json *findLowerCased(const LowerCasedMembers &members, std::string_view key);
std::string lowerCasedKey(const std::string &key);
// The first of the keys whose member is present and not null; null when none is.
const ordered_json &firstPresent(const ordered_json &object, std::initializer_list<const char *> keys);

} // namespace articleValues
