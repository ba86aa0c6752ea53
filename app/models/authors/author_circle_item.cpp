/*
 * Reads an author circle from JSON, trimming its texts and deriving initials from the name when
 * none are given.
 */
#include "app/models/authors/author_circle_item.h"

#include "app/models/authors/author_values.h"
#include "app/utils/authors/author_catalog_fallback.h"

using authorValues::member;

namespace {

// A null pointer, a JSON null and a value without a text form all give an empty string.
QString trimmedText(const ordered_json *value)
{
    if (value == nullptr || value->is_null())
        return {};
    return json::toString(*value).value_or(QString()).trimmed();
}

} // namespace

AuthorCircleItem AuthorCircleItem::fromJson(const ordered_json &object)
{
    AuthorCircleItem item;
    item.name = trimmedText(member(object, "name"));
    item.initials = trimmedText(member(object, "initials"));
    // Needs the name to be set first. Initials of spaces alone are trimmed to nothing and so are
    // replaced as well.
    if (item.initials.isEmpty())
        item.initials = AuthorCatalogFallback::buildInitials(item.name);
    item.avatarUrl = authorValues::nullableString(member(object, "avatarUrl"));
    item.bookCount = authorValues::toInt(member(object, "bookCount"));
    item.articleCount = authorValues::toInt(member(object, "articleCount"));
    return item;
}
