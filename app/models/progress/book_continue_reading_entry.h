#pragma once

#include "app/models/books/book_model.h"
#include "app/utils/json/json.h"

#include <QDateTime>

// One book of a reader's continue-reading list: the book as it was when last recorded, how far the reader got
// (0 to 1) and when.
struct BookContinueReadingEntry {
    BookModel book;
    double progress = 0.0;
    QDateTime lastReadAt; // UTC

    // Throws FormatError when "progress" is not a finite number, "book" is not an object or "lastReadAt" is not
    // an ISO-8601 time, and BookFormatError for a book it cannot read. The progress is clamped to 0..1.
    static BookContinueReadingEntry fromJson(const ordered_json &object);
    // {"book", "progress", "lastReadAt"}, the time as ISO-8601 UTC text.
    ordered_json toJson() const;

    bool operator==(const BookContinueReadingEntry &) const = default;
};
