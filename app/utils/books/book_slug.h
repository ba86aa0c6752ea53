#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// URL keys of books: lower-case Latin letters, digits and single hyphens, no hyphen at either end. Searches
// and book links in articles match on them, so every source of a slug goes through these two functions.
namespace bookSlug {

// The slug of a value that may be a slug, a display name, a book path ("/books/<key>") or a full URL.
std::optional<QString> extractSlugLikeValue(const ordered_json &value);
std::optional<QString> extractSlugLikeValue(const QString &text);
// Lower-cased, "&" spelled "and", apostrophes dropped, every other run of foreign characters one hyphen.
std::optional<QString> normalizeSlug(const QString &text);

} // namespace bookSlug
