#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <initializer_list>
#include <optional>
#include <string_view>

// The alias-key rules shared by the book translation records.
namespace aiBookFields {

// The first of the keys whose value, as text and trimmed, is not empty (a number counts by its decimal text;
// absent, null, list and object values are skipped), returned trimmed.
std::optional<QString> firstNonEmptyText(const ordered_json &object, std::initializer_list<std::string_view> keys);
// The first of the keys whose value is present and not null, as it stands.
const ordered_json *firstPresent(const ordered_json &object, std::initializer_list<std::string_view> keys);
// A server-given address cleaned on the site origin, relative paths made absolute on it; none when unusable.
std::optional<QString> cleanUrl(const std::optional<QString> &value, const QString &siteOrigin);

} // namespace aiBookFields
