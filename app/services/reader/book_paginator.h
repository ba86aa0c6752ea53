#pragma once

#include "app/models/segments/segment_model.h"

#include <QList>
#include <vector>

// The sizes a page of the given area holds, estimated from the type without laying text out.
struct BookPageMetrics {
    double usableWidth = 0;
    double charsPerLine = 0;
    double linePixels = 0;
    double usableHeight = 0;
    int lines = 0;
    // Characters a page holds.
    int capacity = 0;
    // What a paragraph costs beyond its characters.
    int overhead = 0;

    static BookPageMetrics of(double fontSize, double lineHeight, double height, double width);
    // A segment weighing this much or more gets a page of its own.
    double alonePageWeight() const { return capacity * 1.5; }
};

// Divides a book's segments into pages by an estimate of the characters a page holds. A pure function of the
// segments, the type and the area; the segments' counted lengths are kept for the list last seen, so a resize
// or a change of font re-paginates without measuring the text again.
class BookPaginator {
public:
    // Each page lists the ascending positions of its segments; no page is empty, every position is on one page.
    QList<QList<int>> paginate(
        const QList<Segment> &segments, double fontSize, double lineHeight, double height, double width);

    // The weight of one segment, at least 1.
    static int weightFor(const Segment &segment, int textLength, const BookPageMetrics &metrics);

private:
    const std::vector<int> &textLengths(const QList<Segment> &segments);

    // Shares the list's data, so a changed list (which detaches) never matches the lengths of the old one.
    QList<Segment> m_measured;
    std::vector<int> m_lengths;
};
