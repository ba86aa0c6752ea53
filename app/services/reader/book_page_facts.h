#pragma once

#include "app/models/progress/bookmark_model.h"
#include "app/models/segments/segment_model.h"

#include <QList>
#include <optional>

// What a book page shows beside its segments: the chapter in its running head and whether a bookmark falls on it.
namespace BookPageFacts {

// The nearest TITLE or SUBHEADING at or before the page's last segment whose plain text is not the book's title
// (compared trimmed and without case); none for an empty page or book.
std::optional<QString> chapterTitleForPage(
    const QList<int> &page, const QList<Segment> &segments, const QString &bookTitle);

// Whether a bookmark's scroll position, taken as a share of `bookLength` (the estimated offset of the book's
// end), falls on the 0-based page.
bool isPageBookmarked(
    int pageIndex, int pageCount, const QList<BookmarkModel> &bookmarks, int segmentCount, double bookLength);

} // namespace BookPageFacts
