/*
 * Fills an author's book entry from a JSON object in a single aggregate initialization.
 */
#include "app/models/authors/author_book_item.h"

#include "app/models/authors/author_values.h"

using authorValues::member;
using authorValues::nullableString;

AuthorBookItem AuthorBookItem::fromJson(const ordered_json &object)
{
    // Positional, in field order: swapping thumbnailUrl and coverUrl would compile and mix up the
    // two pictures.
    return AuthorBookItem {authorValues::text(member(object, "id")), authorValues::text(member(object, "title")),
        authorValues::text(member(object, "author")), nullableString(member(object, "description")),
        nullableString(member(object, "categoryId")), nullableString(member(object, "thumbnailUrl")),
        nullableString(member(object, "coverUrl"))};
}
