#pragma once

#include "app/models/segments/segment_format_error.h"
#include "app/utils/json/json.h"
#include "app/utils/text/content_text.h"

#include <QString>
#include <optional>

// Strict readers for the members of a content block: absent and null give none, a value of another kind
// is refused with a SegmentFormatError that names the member.
namespace segmentValue {

inline QString kindName(const ordered_json &value)
{
    if (value.is_number_float())
        return QStringLiteral("real");
    if (value.is_number())
        return QStringLiteral("integer");
    return QString::fromLatin1(value.type_name());
}

[[noreturn]] inline void refuse(const char *key, const char *expected, const ordered_json &value)
{
    throw SegmentFormatError(QStringLiteral("\"%1\" must be %2, not %3")
                                 .arg(QString::fromLatin1(key), QString::fromLatin1(expected), kindName(value)));
}

inline std::optional<QString> text(const ordered_json &object, const char *key)
{
    const ordered_json &value = contentText::member(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        refuse(key, "a text", value);
    return contentText::string(value);
}

// Only integers: a real such as 2.0 and a number written as text are refused.
inline std::optional<qint64> integer(const ordered_json &object, const char *key)
{
    const ordered_json &value = contentText::member(object, key);
    if (value.is_null())
        return std::nullopt;
    const std::optional<qint64> number = contentText::integer(value);
    if (!number)
        refuse(key, "an integer", value);
    return number;
}

} // namespace segmentValue
