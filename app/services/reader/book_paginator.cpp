/*
 * Splits a book into pages by estimated weight in characters, without laying out any text.
 * BookPageMetrics::of turns font and window sizes into a capacity, weightFor gives a segment its
 * share of it, and paginate fills pages in order. Text lengths are kept between calls, so a new
 * font or window size does not measure the text again.
 */
#include "app/services/reader/book_paginator.h"

#include "app/services/reader/reader_segment_text.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Halves away from zero.
int nearest(double value)
{
    return int(std::round(value));
}

} // namespace

// The lower bounds keep a tiny window or font from giving a page that holds almost nothing. Size
// 20, line height 1.5 and a window 796 wide and 918 high give 30.8 characters per line, 26 lines,
// a capacity of 801 and an overhead of 11.
BookPageMetrics BookPageMetrics::of(double fontSize, double lineHeight, double height, double width)
{
    BookPageMetrics m;
    m.usableWidth = std::clamp(width - 96, 240.0, 700.0);
    m.charsPerLine = std::max(m.usableWidth / std::max(fontSize, 10.0) * 0.88, 22.0);
    // The plain font size here: only the characters per line treat small type as 10.
    m.linePixels = std::max(fontSize * std::max(lineHeight, 1.1), 18.0);
    m.usableHeight = std::max(height - 118, 240.0);
    m.lines = int(std::floor(m.usableHeight / m.linePixels));
    m.capacity = std::max(nearest(std::max(m.lines, 7) * m.charsPerLine), 360);
    m.overhead = nearest(m.charsPerLine * 0.35);
    return m;
}

int BookPaginator::weightFor(const Segment &segment, int textLength, const BookPageMetrics &metrics)
{
    // The whole type, tags included, so a [!SUBHEADING] paragraph weighs as a heading.
    const QString type = segment.type().toLower();
    int weight = 0;
    // The order decides when a type contains several of these words: image or figure first, then
    // table, then heading. At a capacity of 801 an image weighs 561, a table 481, and a heading
    // its text plus 144.
    if (type.contains(u"image"_s) || type.contains(u"figure"_s))
        weight = nearest(metrics.capacity * 0.7);
    else if (type.contains(u"table"_s))
        weight = nearest(metrics.capacity * 0.6);
    else if (type.contains(u"heading"_s) || segment.level().value_or(0) >= 1)
        weight = textLength + nearest(metrics.capacity * 0.18);
    else
        weight = textLength + metrics.overhead;
    return std::max(weight, 1);
}

const std::vector<int> &BookPaginator::textLengths(const QList<Segment> &segments)
{
    // Compares the buffer's address, not the contents. m_measured shares that buffer and keeps it
    // alive, so the address cannot be reused, and a change to the caller's list detaches it to a
    // new one.
    const bool same = segments.size() == m_measured.size()
        && (segments.isEmpty() || segments.constData() == m_measured.constData());
    if (!same) {
        m_measured = segments;
        m_lengths.clear();
        m_lengths.reserve(segments.size());
        for (const Segment &segment : segments)
            m_lengths.push_back(ReaderSegmentText::textLength(segment));
    }
    return m_lengths;
}

QList<QList<int>> BookPaginator::paginate(
    const QList<Segment> &segments, double fontSize, double lineHeight, double height, double width)
{
    QList<QList<int>> pages;
    if (segments.isEmpty())
        return pages;
    const BookPageMetrics metrics = BookPageMetrics::of(fontSize, lineHeight, height, width);
    const std::vector<int> &lengths = textLengths(segments);
    QList<int> current;
    qint64 sum = 0;
    for (int position = 0; position < segments.size(); ++position) {
        const int weight = weightFor(segments[position], lengths[position], metrics);
        if (weight >= metrics.alonePageWeight()) {
            // Closes the page in progress first, so that positions stay in reading order.
            if (!current.isEmpty()) {
                pages.append(current);
                current.clear();
                sum = 0;
            }
            pages.append(QList<int> {position});
            continue;
        }
        // The check for an empty page lets a segment heavier than the capacity still start one.
        // With a capacity of 801 and a sum of 700, a weight of 101 fits and 102 opens a new page.
        if (!current.isEmpty() && metrics.capacity < weight + sum) {
            pages.append(current);
            current.clear();
            sum = 0;
        }
        current.append(position);
        sum += weight;
    }
    if (!current.isEmpty())
        pages.append(current);
    return pages;
}
