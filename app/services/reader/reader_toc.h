#pragma once

#include "app/models/segments/segment_model.h"

#include <QList>
#include <QString>

// One heading of the book as the contents panel lists it.
struct ReaderTocEntry {
    // The heading's place in the reader's segment list.
    int position = 0;
    // The segment's own index, or its position when it has none: the key the scroll list finds it by.
    qint64 segmentIndex = 0;
    // The plain text, trimmed; "—" when blank.
    QString title;
    // TITLE; false for SUBHEADING.
    bool isTitle = false;

    bool operator==(const ReaderTocEntry &) const = default;
};

// The contents of a book: its first kMaxEntries TITLE and SUBHEADING segments in reading order, and the height of
// the panel's box.
namespace ReaderToc {

inline constexpr int kRowHeight = 46;
inline constexpr int kMaxBoxHeight = 260;
inline constexpr int kEmptyBoxHeight = 80;
// The contents list no more headings than this: a book of 100,000 headings froze the window for minutes as the
// panel drew a row for each.
inline constexpr qsizetype kMaxEntries = 1000;

QList<ReaderTocEntry> entries(const QList<Segment> &segments);
// 46 a row up to 260 (the list scrolls inside), 80 for the "no contents" line.
int boxHeight(qsizetype entryCount);

} // namespace ReaderToc
