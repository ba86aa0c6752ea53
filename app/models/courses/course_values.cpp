/*
 * Holds the member readers and null writers that the course records share. Each reader starts from
 * member(), which turns absent and JSON null into one case, and then follows one of two policies.
 * The lenient ones build on text() and end in a value or none; the strict ones build on
 * strictText() and strictInteger() and report a mismatch through wrongType(), which throws. The
 * orNull overloads do the reverse step, so an unset optional still gets its key in the written
 * object.
 */
#include "app/models/courses/course_values.h"

#include <limits>

namespace course_values {

std::optional<QString> text(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = member(object, key);
    if (!value)
        return std::nullopt;
    // Strings are taken directly because their JSON form would carry quotes and escapes.
    if (value->is_string())
        return QString::fromStdString(value->get_ref<const std::string &>());
    return json::compactText(*value);
}

// Presence decides, not content: an empty string under the first key wins over a filled second
// key, while a null one is passed over.
std::optional<QString> textOfFirst(const ordered_json &object, std::initializer_list<std::string_view> keys)
{
    for (const std::string_view key : keys)
        if (std::optional<QString> found = text(object, key))
            return found;
    return std::nullopt;
}

std::optional<int> number(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = member(object, key);
    if (value && value->is_number_integer()) {
        // An integer outside the range of int gives none instead of being cut down: 3000000000 is
        // refused here.
        const std::optional<qint64> whole = json::toInt(*value);
        if (whole && *whole >= std::numeric_limits<int>::min() && *whole <= std::numeric_limits<int>::max())
            return int(*whole);
        return std::nullopt;
    }
    // An absent member becomes "0" and so reads as 0, not as none. Trimming lets " 12 " read as
    // 12, and a text too large for int fails the conversion.
    const QString written = text(object, key).value_or(QStringLiteral("0")).trimmed();
    bool ok = false;
    const int parsed = written.toInt(&ok, 10);
    return ok ? std::optional<int>(parsed) : std::nullopt;
}

// An absent member gives 0, as number() does; -1 gives none.
std::optional<int> count(const ordered_json &object, std::string_view key)
{
    const std::optional<int> read = number(object, key);
    return read && *read >= 0 ? read : std::nullopt;
}

bool isTrue(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = member(object, key);
    // The type test has to come before get<bool>(), which throws for a value that is not a
    // boolean.
    return value && value->is_boolean() && value->get<bool>();
}

// Only the first present key is tried. If its text cannot be read as a time, the result is none
// even when a later key holds a good one.
std::optional<QDateTime> timeOf(const ordered_json &object, std::initializer_list<std::string_view> keys)
{
    const std::optional<QString> written = textOfFirst(object, keys);
    return written ? json::parseIsoTime(written->trimmed()) : std::nullopt;
}

// Never returns, and the strict readers depend on that: they use the value right after the check
// without a branch of their own. For "rating" the message reads: "rating" is not an integer.
void wrongType(std::string_view key, const char *expected)
{
    throw std::runtime_error("\"" + std::string(key) + "\" is not " + expected);
}

std::optional<QString> strictText(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "a string");
    return QString::fromStdString(value->get_ref<const std::string &>());
}

std::optional<qint64> strictInteger(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = member(object, key);
    if (!value)
        return std::nullopt;
    // An unsigned JSON number also counts as an integer, so the upper half of its range needs its
    // own test. Without it 9223372036854775808 would come out of get<qint64>() as a negative
    // number.
    const bool tooLarge
        = value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max());
    if (!value->is_number_integer() || tooLarge)
        wrongType(key, "an integer");
    return value->get<qint64>();
}

// Narrows strictInteger() to int. 3000000000 passes there and throws here, where the lenient
// number() would give none.
std::optional<int> strictInt(const ordered_json &object, std::string_view key)
{
    const std::optional<qint64> value = strictInteger(object, key);
    if (value && (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()))
        wrongType(key, "an integer in range");
    return value ? std::optional<int>(int(*value)) : std::nullopt;
}

std::optional<bool> strictBool(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        wrongType(key, "a boolean");
    return value->get<bool>();
}

// The text is parsed as it stands, without the trimming that timeOf() does.
std::optional<QDateTime> strictTime(const ordered_json &object, std::string_view key)
{
    const std::optional<QString> written = strictText(object, key);
    if (!written)
        return std::nullopt;
    std::optional<QDateTime> parsed = json::parseIsoTime(*written);
    if (!parsed)
        wrongType(key, "an ISO-8601 date");
    return parsed;
}

// Gives an explicit JSON null for an unset value, so the key stays in the object. The overloads
// below do the same for their types.
ordered_json orNull(const std::optional<QString> &value)
{
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json orNull(const std::optional<int> &value)
{
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json orNull(const std::optional<bool> &value)
{
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json orNull(const std::optional<double> &value)
{
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json orNull(const std::optional<QDateTime> &value)
{
    return value ? ordered_json(json::formatIsoUtc(*value)) : ordered_json(nullptr);
}

} // namespace course_values
