/*
 * Looks up members of JSON objects and converts them to numbers, texts and flags without raising
 * an error for a wrong type. The lookups return a null pointer for an absent or null member, and
 * the converters take that pointer directly, so a lookup can be nested inside a conversion with no
 * check between them.
 */
#include "app/models/songs/song_json_readers.h"

#include <cmath>
#include <limits>

namespace songJson {

const ordered_json *member(const ordered_json &object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    // The pointer leads into the caller's object and holds only while that object lives and is not
    // changed.
    return &*found;
}

const ordered_json *memberOr(const ordered_json &object, std::string_view key, std::string_view alias)
{
    if (const ordered_json *value = member(object, key))
        return value;
    // An empty text or a wrong type under the first key still counts as present, so the alias is
    // not tried for it.
    return member(object, alias);
}

qint64 asInt(const ordered_json *value, qint64 fallback)
{
    if (value == nullptr)
        return fallback;
    if (value->is_number_integer()) {
        // Unsigned values above the signed maximum would turn negative in the conversion, so they
        // give the fallback.
        if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return fallback;
        return value->get<qint64>();
    }
    if (value->is_number_float()) {
        const double number = std::trunc(value->get<double>());
        // NaN, infinity and values near the edge of the 64-bit range are refused before the cast,
        // which would be undefined for them. 9.2e18 lies just below the limit of about 9.22e18;
        // -2.7 becomes -2.
        if (!std::isfinite(number) || std::abs(number) >= 9.2e18)
            return fallback;
        return qint64(number);
    }
    if (value->is_string()) {
        bool ok = false;
        // The whole text must be an integer: " 12 " gives 12, while "12.5" gives the fallback.
        const qint64 parsed = QString::fromStdString(value->get<std::string>()).trimmed().toLongLong(&ok, 10);
        return ok ? parsed : fallback;
    }
    return fallback;
}

double asDouble(const ordered_json *value, double fallback)
{
    if (value == nullptr)
        return fallback;
    if (value->is_number())
        return value->get<double>();
    if (value->is_string()) {
        bool ok = false;
        const double parsed = QString::fromStdString(value->get<std::string>()).trimmed().toDouble(&ok);
        return ok && std::isfinite(parsed) ? parsed : fallback;
    }
    return fallback;
}

std::optional<QString> asOptionalString(const ordered_json *value)
{
    if (value == nullptr)
        return std::nullopt;
    // Objects and lists become their compact JSON text instead of being dropped; a value without a
    // text form ends up empty and gives none.
    const QString text = (value->is_object() || value->is_array() ? json::compactText(*value)
                                                                   : json::toString(*value).value_or(QString()))
                             .trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString asString(const ordered_json *value, const QString &fallback)
{
    return asOptionalString(value).value_or(fallback);
}

bool isJsonTrue(const ordered_json *value)
{
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

} // namespace songJson
