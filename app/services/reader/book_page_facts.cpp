/*
 * Answers two questions about a page from the segments and bookmarks passed in, without keeping
 * state. The chapter title comes from a backward search through the segments; the bookmark test
 * turns a scroll offset into a page number.
 */
#include "app/services/reader/book_page_facts.h"

#include "app/services/reader/reader_segment_text.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace BookPageFacts {

std::optional<QString> chapterTitleForPage(
    const QList<int> &page, const QList<Segment> &segments, const QString &bookTitle)
{
    if (page.isEmpty() || segments.isEmpty())
        return std::nullopt;
    const QString title = bookTitle.trimmed().toLower();
    // The clamp keeps an index beyond the list usable: 9 with five segments starts at 4. Going
    // backwards finds the nearest heading first, and a heading that repeats the book's title is
    // passed over for an earlier one.
    for (int position = std::clamp(page.last(), 0, int(segments.size()) - 1); position >= 0; --position) {
        const Segment &segment = segments[position];
        if (!segment.hasTag(u"TITLE"_s) && !segment.hasTag(u"SUBHEADING"_s))
            continue;
        const QString text = ReaderSegmentText::plainText(segment).trimmed();
        if (!text.isEmpty() && text.toLower() != title)
            return text;
    }
    return std::nullopt;
}

bool isPageBookmarked(
    int pageIndex, int pageCount, const QList<BookmarkModel> &bookmarks, int segmentCount, double bookLength)
{
    if (bookmarks.isEmpty() || pageCount <= 0 || segmentCount <= 0)
        return false;
    // At least 1, so an unknown length of 0 does not divide by zero.
    const double reference = std::max(bookLength, 1.0);
    for (const BookmarkModel &bookmark : bookmarks) {
        if (!bookmark.scrollPosition)
            continue;
        const double fraction = std::clamp(*bookmark.scrollPosition / reference, 0.0, 1.0);
        // Offset 4500 of 9000 in 11 pages gives 0.5 × 10, page 5; the end of the book gives the
        // last page.
        const int page = pageCount > 1 ? int(std::round(fraction * (pageCount - 1))) : 0;
        if (page == pageIndex)
            return true;
    }
    return false;
}

} // namespace BookPageFacts
