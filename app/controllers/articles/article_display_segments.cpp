/*
 * Compares an article's leading text with its title and summary, and finds a text to show when the
 * content has nothing readable. The duplicate rules go through narrativeText, which reduces a
 * segment to plain preview text or to none, and then through isLikelyDuplicateNarrative, which
 * normalises both texts before it compares them. Nothing is stored between calls, and the caller's
 * lists stay unchanged. Readability is a separate test: a table or a video counts as readable
 * there, although narrativeText gives none for it.
 */
#include "app/controllers/articles/article_display_segments.h"

#include "app/controllers/articles/article_reader_texts.h"
#include "app/models/segments/editable_segments_document.h"
#include "app/models/segments/segment_tag_utils.h"

using namespace Qt::StringLiterals;

namespace {

const QString kThumbnailTag = u"THUMBNAIL"_s;

// Expects a lower-cased character, since capitals fail all three tests. The letter ё and the
// Kazakh letters lie outside the code range а to я, so they are tested by themselves.
bool isCompareLetter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
        return true;
    if ((u >= u'а' && u <= u'я') || u == u'ё')
        return true;
    return QStringView(u"әіңғүұқөһ").contains(c);
}

} // namespace

bool ArticleDisplaySegments::isThumbnailImage(const Segment &segment)
{
    return segment.isImage() && segment.hasTag(kThumbnailTag);
}

std::optional<QString> ArticleDisplaySegments::narrativeText(const Segment &segment)
{
    if (segment.isImage() || segment.isDivider() || segment.isVideo() || segment.isTable() || segment.isBookCard())
        return std::nullopt;
    const QString text
        = SegmentTagUtils::sanitizePreviewText(EditableSegmentsDocument::plainTextOf(segment).trimmed()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

int ArticleDisplaySegments::narrativeCount(const QList<Segment> &segments)
{
    int count = 0;
    for (const Segment &segment : segments) {
        if (narrativeText(segment))
            ++count;
    }
    return count;
}

// A space is remembered and written only in front of the next letter, so none can lead or trail.
// "Hello,  World!" becomes "hello world": the comma and both spaces leave one pending space, and
// the one left by "!" is dropped at the end.
QString ArticleDisplaySegments::normalizeForSummaryCompare(const QString &text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    bool pendingSpace = false;
    for (const QChar c : lower) {
        if (c == u'\u2019' || c == u'\'' || c == u'`')
            continue; // deleted, so "don't" and "dont" compare equal
        if (isCompareLetter(c)) {
            if (pendingSpace && !out.isEmpty())
                out.append(u' ');
            pendingSpace = false;
            out.append(c);
        } else {
            pendingSpace = true; // punctuation and white space alike become one space
        }
    }
    return out;
}

bool ArticleDisplaySegments::isLikelyDuplicateNarrative(const QString &reference, const QString &candidate)
{
    const QString a = normalizeForSummaryCompare(reference);
    const QString b = normalizeForSummaryCompare(candidate);
    // A text of punctuation alone normalises to nothing. Without this test two such texts would
    // compare equal and count as a repeat.
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    const QString &shorter = a.size() <= b.size() ? a : b;
    const QString &longer = a.size() <= b.size() ? b : a;
    if (!longer.contains(shorter))
        return false;
    // With a longer text of 50 characters, a contained text of 45 gives 0.9 and repeats it, while
    // one of 40 gives 0.8 and does not. A short title quoted inside a long paragraph therefore
    // leaves the paragraph in place.
    return double(shorter.size()) / double(longer.size()) >= kDuplicateRatio;
}

// With the title "Snow", the summary "It fell all night" and the segments picture, "Snow!", "It
// fell all night.", "Roads closed", positions 1 and 2 are marked and the picture and "Roads
// closed" remain. The two repeats may also come in the opposite order.
QList<Segment> ArticleDisplaySegments::dropLeadingDuplicateIntroSegments(
    const ArticleModel &article, const QList<Segment> &segments)
{
    if (segments.isEmpty())
        return segments;
    QString title = SegmentTagUtils::sanitizePreviewText(article.title);
    // A blank title is replaced by the text for untitled articles, so a first paragraph repeating
    // that text is left out too.
    if (title.trimmed().isEmpty())
        title = ArticleReaderTexts::untitled;
    title = title.trimmed();
    const QString summary = article.displaySummary().value_or(QString()).trimmed();
    if (title.isEmpty() && summary.isEmpty())
        return segments;

    QList<qsizetype> marked;
    bool titleMatched = false;
    bool summaryMatched = false;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const std::optional<QString> text = narrativeText(segments[i]);
        if (!text)
            continue;
        if (!titleMatched && !title.isEmpty() && isLikelyDuplicateNarrative(title, *text)) {
            marked.append(i);
            titleMatched = true;
        } else if (summaryMatched) {
            // The summary is already found and this text is not the title, so the body starts
            // here.
            break;
        } else if (!summary.isEmpty() && isLikelyDuplicateNarrative(summary, *text)) {
            marked.append(i);
            summaryMatched = true;
        } else {
            break;
        }
        if (titleMatched && (summary.isEmpty() || summaryMatched))
            break;
    }
    if (marked.isEmpty())
        return segments;
    QList<Segment> kept = segments;
    // Removal runs from the back, because taking out position 1 first would move the segment
    // marked as 2 to position 1.
    for (auto it = marked.crbegin(); it != marked.crend(); ++it)
        kept.removeAt(*it);
    qInfo("Article reader: left out %lld leading segment(s) repeating the title or summary", qlonglong(marked.size()));
    return kept;
}

bool ArticleDisplaySegments::shouldShowArticleSummary(const ArticleModel &article, const QList<Segment> &listInUse)
{
    const QString summary = article.displaySummary().value_or(QString()).trimmed();
    if (summary.isEmpty())
        return false;
    for (const Segment &segment : listInUse) {
        // The first segment with narrative text decides alone; a repeat of the summary further
        // down does not hide it.
        if (const std::optional<QString> text = narrativeText(segment))
            return !isLikelyDuplicateNarrative(summary, *text);
    }
    return true;
}

bool ArticleDisplaySegments::hasNarrativeTextInBody(const QList<Segment> &listInUse)
{
    for (const Segment &segment : listInUse) {
        if (narrativeText(segment))
            return true;
    }
    return false;
}

bool ArticleDisplaySegments::hasReadableNarrativeSegments(const QList<Segment> &segments)
{
    for (const Segment &segment : segments) {
        if (isThumbnailImage(segment) || segment.isDivider())
            continue;
        if (segment.isImage() || segment.isVideo() || segment.isTable() || segment.isBookCard())
            return true;
        const QString plain = EditableSegmentsDocument::plainTextOf(segment).trimmed();
        if (!plain.isEmpty() && !SegmentTagUtils::sanitizePreviewText(plain).trimmed().isEmpty())
            return true;
    }
    return false;
}

std::optional<QString> ArticleDisplaySegments::buildEmergencyReadableText(
    const ArticleModel &article, const QList<Segment> &segments)
{
    if (hasReadableNarrativeSegments(segments))
        return std::nullopt;
    const QString raw = SegmentTagUtils::sanitizePreviewText(article.contentJson.value_or(QString()));
    // Exactly 20 characters still fall through to the summary; 21 are shown.
    if (raw.size() > 20)
        return raw;
    const QString summary = article.displaySummary().value_or(QString()).trimmed();
    if (!summary.isEmpty())
        return summary;
    return ArticleReaderTexts::contentNotLoadedReopen;
}
