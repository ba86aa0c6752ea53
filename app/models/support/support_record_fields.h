#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <stdexcept>
#include <string_view>

// The strict readers of the support records: a listed key that is missing or holds another JSON type fails the
// whole record, so a reply the screens would misread never reaches them.
namespace supportFields {

// A support record that cannot be read; its text names the key.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws RecordError unless the value is an object.
const ordered_json &object(const ordered_json &value);
QString requiredString(const ordered_json &object, std::string_view key);
// A JSON number; a real number is truncated toward zero.
qint64 requiredInteger(const ordered_json &object, std::string_view key);
bool requiredBoolean(const ordered_json &object, std::string_view key);
// An ISO 8601 date-time in UTC; a text without a zone is local time.
QDateTime requiredTime(const ordered_json &object, std::string_view key);
// None when absent or null.
std::optional<qint64> optionalInteger(const ordered_json &object, std::string_view key);
std::optional<QString> optionalString(const ordered_json &object, std::string_view key);

} // namespace supportFields
