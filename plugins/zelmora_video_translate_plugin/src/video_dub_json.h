#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

// The value readers every dubbing record uses. They are stricter than the tolerant readers of app/utils/json: the
// server's records are read exactly as their fields are written.
namespace videoDubJson {

// An integer as it stands; otherwise the value's text parsed as a decimal integer; 0 when that fails (12.5 too).
qint64 toInt(const nlohmann::ordered_json *value);
// A number as it stands; otherwise the value's text parsed as a number; 0.0 when that fails.
double toDouble(const nlohmann::ordered_json *value);
// True only for the boolean true, the text "true" and the integer 1.
bool toBool(const nlohmann::ordered_json *value);
// The value's text (a number or boolean in its JSON form); none when absent or null.
std::optional<QString> text(const nlohmann::ordered_json *value);

// The member under exactly this key; null when absent or when object is no object.
const nlohmann::ordered_json *member(const nlohmann::ordered_json &object, std::string_view key);
qint64 intOf(const nlohmann::ordered_json &object, std::string_view key);
bool boolOf(const nlohmann::ordered_json &object, std::string_view key);
QString textOf(const nlohmann::ordered_json &object, std::string_view key, const QString &fallback = {});

// The object items of a list member (absent: none); items that are no object are skipped. Any other kind of value
// under the key is a malformed reply: VideoDubUnavailableException.
QList<const nlohmann::ordered_json *> objectsOf(const nlohmann::ordered_json &object, std::string_view key);

} // namespace videoDubJson
