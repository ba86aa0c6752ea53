/*
 * Builds the contents list from the segments tagged as titles or subheadings, in reading order,
 * and sizes the box that shows it.
 */
#include "app/services/reader/reader_toc.h"

#include "app/services/reader/reader_segment_text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ReaderToc {

QList<ReaderTocEntry> entries(const QList<Segment> &segments)
{
    QList<ReaderTocEntry> out;
    // The limit applies to the headings collected, not to the segments looked at, so headings
    // after the last accepted one are left out.
    for (int position = 0; position < segments.size() && out.size() < kMaxEntries; ++position) {
        const Segment &segment = segments[position];
        const bool title = segment.hasTag(u"TITLE"_s);
        if (!title && !segment.hasTag(u"SUBHEADING"_s))
            continue;
        const QString text = ReaderSegmentText::plainText(segment).trimmed();
        // A heading without visible text gets a dash, so its row is not blank.
        out.append(
            {position, segment.index() >= 0 ? segment.index() : position, text.isEmpty() ? u"—"_s : text, title});
    }
    return out;
}

int boxHeight(qsizetype entryCount)
{
    if (entryCount <= 0)
        return kEmptyBoxHeight;
    return int(std::min<qsizetype>(entryCount * kRowHeight, kMaxBoxHeight));
}

} // namespace ReaderToc
