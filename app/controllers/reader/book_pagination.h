#pragma once

#include "app/services/reader/book_paginator.h"

class ReadingPlaceController;

// Keeps the reader's page list current through layouts: the pages stay while the type, the segment count and the
// area (within 24 pixels) are unchanged; otherwise the book is paginated again and the page showing the same
// first segment stays on screen. The pages and the current page live in the reading place.
class BookPagination {
public:
    static constexpr double kHysteresis = 24;

    struct Key {
        double fontSize = 0;
        double lineHeight = 0;
        double height = 0;
        double width = 0;
        int segmentCount = -1;
    };
    struct Outcome {
        // The book was paginated again (the page count is worth storing).
        bool paginated = false;
        // The page count or the current page changed: the page dock shows new numbers.
        bool numbersChanged = false;
    };

    Outcome ensure(ReadingPlaceController &place, const QList<Segment> &segments, double fontSize, double lineHeight,
        double height, double width);
    // The mode switch: the next layout paginates and restores afresh.
    void reset(ReadingPlaceController &place);
    const Key &key() const { return m_key; }

private:
    Key m_key;
    BookPaginator m_paginator;
};
