/*
 * Turns a scroll position and a list of segments into a read percentage. Segments with readable
 * text are counted, the scroll numbers give both a plain percent and a depth, the depth becomes a
 * number of segments passed, and the percent and that number are blended. Each step takes its
 * input as arguments, so a caller can run them in that order or use one alone.
 */
#include "app/services/articles/article_reading_measures.h"

#include "app/models/segments/editable_segments_document.h"
#include "app/models/segments/segment_model.h"
#include "app/models/segments/segment_tag_utils.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

bool ArticleReadingMeasures::isThumbnailSegment(const Segment &segment)
{
    return segment.isImage() && segment.hasTag(u"THUMBNAIL"_s);
}

std::optional<QString> ArticleReadingMeasures::narrativeText(const Segment &segment)
{
    if (isThumbnailSegment(segment) || segment.isDivider() || segment.isImage() || segment.isBookCard())
        return std::nullopt;
    const QString base = segment.baseType();
    if (base == u"video" || base == u"table")
        return std::nullopt;
    const QString plain = EditableSegmentsDocument::plainTextOf(segment).trimmed();
    if (plain.isEmpty())
        return std::nullopt;
    // Sanitizing can empty a text that was not blank before, hence the second check.
    const QString sanitized = SegmentTagUtils::sanitizePreviewText(plain).trimmed();
    if (sanitized.isEmpty())
        return std::nullopt;
    return sanitized;
}

int ArticleReadingMeasures::countReadableSegments(const QList<Segment> &segments)
{
    return static_cast<int>(
        std::count_if(segments.begin(), segments.end(), [](const Segment &s) { return narrativeText(s).has_value(); }));
}

int ArticleReadingMeasures::scrollPercent(const ArticleScrollMetrics &metrics)
{
    const double maximum = metrics.maxExtent;
    if (maximum <= 0)
        return 100;
    // Overscroll past either end counts as that end: offset -20 gives 0, and 1050 of 1000 gives
    // 100.
    const double offset = std::clamp(metrics.offset, 0.0, maximum);
    return std::clamp(roundHalfAway(offset / maximum * 100.0), 0, 100);
}

double ArticleReadingMeasures::readDepth(const std::optional<ArticleScrollMetrics> &metrics)
{
    if (!metrics)
        return 0;
    const double maximum = std::max(metrics->maxExtent, 0.0);
    // The whole content height: the distance that can be scrolled plus the one viewport visible
    // without scrolling.
    const double total = metrics->maxExtent + metrics->viewportHeight;
    if (total <= 0)
        return 1;
    // With extent 1000, viewport 500 and offset 400, the line stands at 400 + 190 = 590 of 1500, a
    // depth of about 0.393.
    const double reached = std::clamp(
        std::clamp(metrics->offset, 0.0, maximum) + kViewportReadShare * metrics->viewportHeight, 0.0, total);
    return std::clamp(reached / total, 0.0, 1.0);
}

int ArticleReadingMeasures::segmentsPassed(double depth, int readableCount)
{
    if (readableCount <= 0 || depth <= 0)
        return 0;
    // Rounding up counts a segment once it is entered: depth 0.393 of 10 segments is 3.93, so 4
    // are passed.
    return std::clamp(static_cast<int>(std::ceil(depth * readableCount)), 1, readableCount);
}

int ArticleReadingMeasures::currentPercent(std::optional<int> scrollPercent, int segmentsPassed, int readableCount)
{
    const int scroll = scrollPercent.value_or(0);
    if (readableCount <= 0)
        return std::clamp(scroll, 0, 100);
    const int passedPercent = roundHalfAway(static_cast<double>(segmentsPassed) / readableCount * 100.0);
    // Scroll 40 with 6 of 10 segments passed gives 40 x 0.55 + 60 x 0.45 = 22 + 27 = 49. The clamp
    // holds the range for arguments outside their own.
    return std::clamp(roundHalfAway(scroll * kScrollWeight + passedPercent * kSegmentWeight), 0, 100);
}

int ArticleReadingMeasures::roundHalfAway(double value)
{
    return static_cast<int>(std::round(value));
}
