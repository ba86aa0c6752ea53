#pragma once

#include <QString>

// One segment that an in-book search found.
struct BookSearchResult {
    // The segment's place in the reader's segment list.
    int segmentPosition = -1;
    // The query exactly as typed.
    QString query;
    // The segment's plain text, trimmed.
    QString plainText;
    // The excerpt the search panel shows: from the display text when the query was found there.
    QString snippet;
    bool matchedInDisplayText = false;
    bool isTitle = false;
    bool isSubheading = false;

    bool operator==(const BookSearchResult &) const = default;
};
