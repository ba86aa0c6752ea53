/*
 * Reads single JSON values for the author records without failing on absent or odd ones. The
 * lookup returns a pointer that may be null, and the converters accept null, so calls can be
 * nested without checks in between.
 */
#include "app/models/authors/author_values.h"

#include "app/models/articles/article_values.h"

#include <string>

namespace authorValues {

qint64 toInt(const ordered_json *value, qint64 fallback)
{
    if (value == nullptr || value->is_null())
        return fallback;
    return articleValues::truncatedInteger(*value).value_or(fallback);
}

std::optional<QString> nullableString(const ordered_json *value)
{
    if (value == nullptr || value->is_null())
        return std::nullopt;
    // A value without a text form becomes an empty string, so one test covers it and blank texts.
    const QString text = articleValues::textOf(*value).value_or(QString()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString text(const ordered_json *value, const QString &fallback)
{
    if (value == nullptr || value->is_null())
        return fallback;
    return articleValues::textOf(*value).value_or(fallback);
}

const ordered_json *member(const ordered_json &object, std::string_view camelKey)
{
    if (!object.is_object() || camelKey.empty())
        return nullptr;
    std::string pascal(camelKey);
    // "avatarUrl" gives "AvatarUrl"; a key that does not start with a to z stays as it is.
    if (pascal[0] >= 'a' && pascal[0] <= 'z')
        pascal[0] = char(pascal[0] - 'a' + 'A');
    return json::findAny(object, {camelKey, pascal});
}

} // namespace authorValues
