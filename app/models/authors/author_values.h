#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// The value rules of the author records.
namespace authorValues {

// Integers as they stand, other numbers truncated, texts holding a decimal integer; the fallback for an absent or
// null value and for anything else.
qint64 toInt(const ordered_json *value, qint64 fallback = 0);
// The value's text, trimmed; none for an absent or null value and for a blank text.
std::optional<QString> nullableString(const ordered_json *value);
// The value's text as it stands (numbers in their text form); the fallback for an absent or null value.
QString text(const ordered_json *value, const QString &fallback = {});
// The member under the camelCase key, else under its PascalCase form; null when neither is present.
const ordered_json *member(const ordered_json &object, std::string_view camelKey);

} // namespace authorValues
