/*
 * Turns an article's plain text into a short summary and an ordered list of biography sections. It
 * first records where each heading line starts and ends, then cuts the bodies out between those
 * offsets.
 */
#include "app/services/authors/author_wiki_extract.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Both offsets point into the extract and span the whole heading line, so a body runs from one
// heading's lineEnd to the next one's lineStart.
struct WikiHeading {
    qsizetype lineStart;
    qsizetype lineEnd;
    QString text;
};

// Depth is ignored: "== A ==" and "=== A ===" both yield "A" as equal headings.
QList<WikiHeading> headingsOf(const QString &extract)
{
    // A whole line of two or more "=", the heading, two or more "=".
    static const QRegularExpression pattern(
        u"^[ \\t]*={2,}[ \\t]*([^=\\n]+?)[ \\t]*={2,}[ \\t]*$"_s, QRegularExpression::MultilineOption);
    QList<WikiHeading> headings;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(extract);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString text = match.captured(1).trimmed();
        if (!text.isEmpty())
            headings += WikiHeading {match.capturedStart(), match.capturedEnd(), text};
    }
    return headings;
}

// Matches by substring, so a longer heading containing one of these words is skipped too.
bool isSkippedHeading(const QString &heading)
{
    const QString lowered = heading.toLower();
    return lowered.contains(u"дереккөз"_s) || lowered.contains(u"сілтеме"_s) || lowered.contains(u"тағы қара"_s);
}

} // namespace

// A trimmed text of 600 characters gives at most 523: 520 and the three dots.
QString AuthorWikiExtract::shortened(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= kSummaryLength)
        return trimmed;
    return trimmed.left(kSummaryLength).trimmed() + u"..."_s;
}

AuthorWikiExtractResult AuthorWikiExtract::parse(const QString &extract)
{
    AuthorWikiExtractResult result;
    const QList<WikiHeading> headings = headingsOf(extract);
    // Without headings the whole text becomes one section, whatever its length.
    if (headings.isEmpty()) {
        result.summary = shortened(extract);
        result.sections += AuthorBiographySection {u"Өмірбаяны және шығармашылығы"_s, extract.trimmed()};
        return result;
    }
    const QString lead = extract.left(headings.first().lineStart).trimmed();
    result.summary = shortened(lead);
    if (!lead.isEmpty())
        result.sections += AuthorBiographySection {u"Қысқаша мәлімет"_s, lead};
    for (qsizetype i = 0; i < headings.size(); ++i) {
        const WikiHeading &heading = headings[i];
        // With headings at 100–112 and 300–315 in a text of 500, the bodies are 112–300 and
        // 315–500.
        const qsizetype end = i + 1 < headings.size() ? headings[i + 1].lineStart : extract.size();
        const QString body = extract.mid(heading.lineEnd, end - heading.lineEnd).trimmed();
        // A body of 29 characters is dropped, one of 30 kept. A skipped heading still ends the
        // body before it, and its subheadings are judged on their own.
        if (body.size() < kShortestSection || isSkippedHeading(heading.text))
            continue;
        result.sections += AuthorBiographySection {heading.text, body};
    }
    return result;
}
