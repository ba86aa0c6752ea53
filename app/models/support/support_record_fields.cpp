/*
 * Reads typed members of support records and throws RecordError as soon as one does not fit.
 * Callers pass the record through object() once, then hand the result to the readers. Required
 * ones go through present(), which tells a missing key from a mistyped one; optional ones turn an
 * absent or null member into none but still reject a wrong type.
 */
#include "app/models/support/support_record_fields.h"

#include <cmath>

namespace supportFields {

namespace {

[[noreturn]] void fail(std::string_view key, const char *what)
{
    throw RecordError("support record: \"" + std::string(key) + "\" " + what);
}

// A null member counts as present here and fails the caller's type check instead.
const ordered_json &present(const ordered_json &object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end())
        fail(key, "is missing");
    return *it;
}

qint64 truncatedInteger(const ordered_json &value, std::string_view key)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (!value.is_number_float())
        fail(key, "is not a number");
    // The limit 9.2e18 lies just below 2^63, about 9.223e18, so a real that passes fits a qint64
    // after truncation.
    const double real = value.get<double>();
    // Outside this range the cast is undefined.
    if (!std::isfinite(real) || std::fabs(real) >= 9.2e18)
        fail(key, "is out of range");
    return static_cast<qint64>(std::trunc(real));
}

} // namespace

// Returns the same object, not a copy, so value must outlive the reference.
const ordered_json &object(const ordered_json &value)
{
    if (!value.is_object())
        throw RecordError("support record: not an object");
    return value;
}

QString requiredString(const ordered_json &object, std::string_view key)
{
    const ordered_json &value = present(object, key);
    if (!value.is_string())
        fail(key, "is not a string");
    return QString::fromStdString(value.get<std::string>());
}

qint64 requiredInteger(const ordered_json &object, std::string_view key)
{
    return truncatedInteger(present(object, key), key);
}

bool requiredBoolean(const ordered_json &object, std::string_view key)
{
    const ordered_json &value = present(object, key);
    if (!value.is_boolean())
        fail(key, "is not a boolean");
    return value.get<bool>();
}

QDateTime requiredTime(const ordered_json &object, std::string_view key)
{
    const QString text = requiredString(object, key);
    const std::optional<QDateTime> time = json::parseIsoTime(text);
    if (!time)
        fail(key, "is not a date-time");
    return time->toUTC();
}

std::optional<qint64> optionalInteger(const ordered_json &object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return truncatedInteger(*it, key);
}

std::optional<QString> optionalString(const ordered_json &object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        fail(key, "is not a string");
    return QString::fromStdString(it->get<std::string>());
}

} // namespace supportFields
