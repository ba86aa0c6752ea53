#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/segments/segment_model.h"

#include <QList>
#include <QString>
#include <optional>

// The reader's rules over an article's segments: which leading paragraphs only repeat the title or the summary,
// whether the summary is worth showing above the body, and what to show when nothing in the content is readable.
// Linear walks, run on every build of the content.
class ArticleDisplaySegments {
public:
    // The shorter of two texts, one inside the other, must be at least this share of the longer to repeat it.
    static constexpr double kDuplicateRatio = 0.82;

    // The segment's plain text, trimmed and sanitised for previews; none for pictures, dividers, videos, tables,
    // book cards and for text that sanitises to nothing.
    static std::optional<QString> narrativeText(const Segment &segment);
    static int narrativeCount(const QList<Segment> &segments);

    // Lower case, apostrophes gone, anything but letters, digits and spaces as one space, spaces collapsed.
    static QString normalizeForSummaryCompare(const QString &text);
    static bool isLikelyDuplicateNarrative(const QString &reference, const QString &candidate);

    // At most one leading paragraph repeating the title and one repeating the summary are left out; anything
    // without narrative text is passed over, and the first narrative segment that repeats neither ends the walk.
    static QList<Segment> dropLeadingDuplicateIntroSegments(
        const ArticleModel &article, const QList<Segment> &segments);

    // listInUse: the display list, or the document's segments while it is empty.
    static bool shouldShowArticleSummary(const ArticleModel &article, const QList<Segment> &listInUse);
    static bool hasNarrativeTextInBody(const QList<Segment> &listInUse);
    // Over the document's segments: a picture (not the thumbnail), video, table, book card or text that reads.
    static bool hasReadableNarrativeSegments(const QList<Segment> &segments);
    // None while something is readable; else the sanitised raw content (over 20 characters), the summary or a
    // fixed sentence.
    static std::optional<QString> buildEmergencyReadableText(
        const ArticleModel &article, const QList<Segment> &segments);

    static bool isThumbnailImage(const Segment &segment);
};
