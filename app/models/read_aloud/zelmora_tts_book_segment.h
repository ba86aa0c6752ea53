#pragma once

#include <QString>

// One readable unit of a book as the book reader hands it to the read-aloud engine. A value.
struct ZelmoraTtsBookSegment {
    int position = 0; // place in the book reader's full segment list
    int highlightIndex = 0; // the index the book reader highlights for it
    QString text; // plain text to speak, trimmed
    bool isHeading = false;
    bool isChapter = false;
    bool isDialogue = false;
    bool isQuote = false;
    bool isParagraph = false;
    // An unread segment (picture, table, divider...) lies between this one and the previous readable one.
    bool afterBreak = false;

    bool operator==(const ZelmoraTtsBookSegment &) const = default;
};
