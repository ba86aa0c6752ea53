#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>
#include <string_view>

// The lenient readers of the song records: a missing or unreadable value gives the fallback, never an error.
namespace songJson {

// The member under exactly this key; null when absent or JSON null.
const ordered_json *member(const ordered_json &object, std::string_view key);
// The member under the key, else (only when the key is absent or null) under the alias.
const ordered_json *memberOr(const ordered_json &object, std::string_view key, std::string_view alias);

// Integers unchanged, other numbers truncated toward zero, texts trimmed and parsed as decimal integers.
qint64 asInt(const ordered_json *value, qint64 fallback = 0);
// Numbers converted, texts trimmed and parsed as decimal numbers.
double asDouble(const ordered_json *value, double fallback = 0.0);
// The value's text form trimmed; the fallback for no value or an empty result.
QString asString(const ordered_json *value, const QString &fallback = {});
// The value's text form trimmed; none for no value or an empty result.
std::optional<QString> asOptionalString(const ordered_json *value);
// True only for the JSON true.
bool isJsonTrue(const ordered_json *value);

} // namespace songJson
