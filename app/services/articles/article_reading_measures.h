#pragma once

#include "app/models/articles/article_scroll_metrics.h"

#include <QList>
#include <QString>
#include <optional>

class Segment;

// How far an article has been read: the scroll share blended with the share of readable segments passed, where
// a segment counts as passed once the line 38 % down the viewport has reached its share of the content. Pure
// functions over the scroll view's numbers; every rounding takes halves away from zero.
class ArticleReadingMeasures {
public:
    static constexpr double kScrollWeight = 0.55;
    static constexpr double kSegmentWeight = 0.45;
    static constexpr double kViewportReadShare = 0.38;

    ArticleReadingMeasures() = delete;

    // An image that carries the tag "THUMBNAIL".
    static bool isThumbnailSegment(const Segment &segment);
    // The readable text of a segment; none for pictures, videos, tables, dividers, book cards and blank text.
    static std::optional<QString> narrativeText(const Segment &segment);
    static int countReadableSegments(const QList<Segment> &segments);

    // 0..100; 100 when the content does not scroll.
    static int scrollPercent(const ArticleScrollMetrics &metrics);
    // 0..1; 0 without a scroll view.
    static double readDepth(const std::optional<ArticleScrollMetrics> &metrics);
    // 0 with no readable segments or no depth, else ceil(depth x n) within 1..n.
    static int segmentsPassed(double depth, int readableCount);
    // The blend of the scroll percent (0 when absent) and the segments passed; the scroll percent alone without
    // readable segments.
    static int currentPercent(std::optional<int> scrollPercent, int segmentsPassed, int readableCount);

    static int roundHalfAway(double value);
};
