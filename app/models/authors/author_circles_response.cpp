/*
 * Reads a reply holding author circles, its titles and its counters. The author list is read first
 * because its length is the fallback for two of the counters.
 */
#include "app/models/authors/author_circles_response.h"

#include "app/models/authors/author_values.h"

using authorValues::member;

AuthorCirclesResponse AuthorCirclesResponse::fromJson(const ordered_json &object)
{
    AuthorCirclesResponse response;
    if (const ordered_json *authors = member(object, "authors"); authors != nullptr && authors->is_array()) {
        for (const ordered_json &element : *authors) {
            if (!element.is_object())
                continue;
            AuthorCircleItem item = AuthorCircleItem::fromJson(element);
            // The name is already trimmed, so an entry whose name is blank is dropped as well.
            if (!item.name.isEmpty())
                response.authors += std::move(item);
        }
    }
    // The fallback serves both for an absent key and for a value that has no text form.
    const auto text = [&](std::string_view key, const QString &fallback) {
        const ordered_json *value = member(object, key);
        return value != nullptr ? json::toString(*value).value_or(fallback) : fallback;
    };
    response.category = text("category", {});
    response.displayTitle = text("displayTitle", kDefaultTitle);
    response.subtitle = text("subtitle", {});
    // Counts the authors kept, not the elements received: five elements with one nameless give 4
    // as the fallback for both counts.
    const qint64 read = response.authors.size();
    response.totalAuthorsInPool = authorValues::toInt(member(object, "totalAuthorsInPool"), read);
    response.visibleCount = authorValues::toInt(member(object, "visibleCount"), read);
    response.rotationSeed = authorValues::toInt(member(object, "rotationSeed"), 1);
    return response;
}
