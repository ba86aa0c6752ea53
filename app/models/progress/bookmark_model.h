#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// A bookmarked place in a book: its title, an optional note and the scroll offset of the place in the book's
// continuous layout, which is all the reader places it by.
struct BookmarkModel {
    qint64 pageNumber = 0;
    std::optional<double> scrollPosition {};
    QString title {};
    std::optional<QString> note {};

    // An absent "pageNumber" is 0 and an absent "title" empty; "scrollPosition" counts only when it is a real
    // (120 reads as none, 120.0 as 120.0). Throws FormatError for a "pageNumber" that is not an integer, a
    // "title" that is not a text, or a "note" that is neither a text nor null.
    static BookmarkModel fromJson(const ordered_json &object);
    // All four keys, absent values as null, the scroll position as a real.
    ordered_json toJson() const;

    bool operator==(const BookmarkModel &) const = default;
};
