/*
 * Reduces a segment to a character count or to plain text. textLength and plainText each pick one
 * source by a fixed order of preference, with edited text first, and share addPartTexts for the
 * parts. Counting ignores tags through countedLength, while plainText hands HTML to
 * htmlFragmentText.
 */
#include "app/services/reader/reader_segment_text.h"

#include "app/utils/html/html_fragment_text.h"

#include <QStringList>
#include <functional>

namespace ReaderSegmentText {

namespace {

// Works on single UTF-16 units, so a character outside the Basic Multilingual Plane, stored as two
// surrogates, adds two to a length.
bool counts(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x2000 && u <= 0x200F)
        return false;
    return u != 0x3000 && u != 0x208B && !c.isSpace();
}

void addPartTexts(const std::optional<ordered_json> &parts, const std::function<void(const QString &)> &visit)
{
    if (!parts || !parts->is_array())
        return;
    for (const ordered_json &part : *parts) {
        if (part.is_object() && part.contains("text") && part["text"].is_string())
            visit(QString::fromStdString(part["text"].get<std::string>()));
    }
}

} // namespace

// For "<b>Hi</b> you" both tags and the space are left out and the result is 5. A "<" without a
// later ">" is counted as an ordinary character.
int countedLength(QStringView text)
{
    int count = 0;
    bool inTag = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inTag) {
            if (c == u'>')
                inTag = false;
            continue;
        }
        // A "<" opens a tag only when a ">" closes it later, as a pattern <[^>]*> would match.
        if (c == u'<' && text.indexOf(u'>', i + 1) >= 0) {
            inTag = true;
            continue;
        }
        if (counts(c))
            ++count;
    }
    return count;
}

int textLength(const Segment &segment)
{
    // Edited text stands for the whole segment, so sentences, HTML and parts add nothing to it.
    if (segment.hasEditedText())
        return countedLength(*segment.editedText());
    if (segment.isParagraph() && segment.sentences() && !segment.sentences()->isEmpty()) {
        int sum = 0;
        // A sentence's HTML is preferred because countedLength drops its tags. The parts are not
        // added in this branch.
        for (const Sentence &sentence : *segment.sentences())
            sum += countedLength(sentence.html.value_or(sentence.text));
        return sum;
    }
    // HTML and text are alternatives and never summed, while the parts come on top of whichever
    // was taken.
    int sum = countedLength(segment.html() ? *segment.html() : segment.text().value_or(QString()));
    addPartTexts(segment.parts(), [&sum](const QString &text) { sum += countedLength(text); });
    return sum;
}

QString stripTags(const QString &html)
{
    QString out;
    out.reserve(html.size());
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (c == u'<') {
            // Without a closing ">" the "<" is kept, so "a < b" comes out whole. Otherwise i moves
            // to the ">" and the loop's increment steps past it. Entities are copied undecoded.
            const qsizetype close = html.indexOf(u'>', i + 1);
            if (close >= 0) {
                i = close;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QString plainText(const Segment &segment, const QString &sentenceSeparator)
{
    if (segment.hasEditedText())
        return *segment.editedText();
    if (segment.isParagraph() && segment.sentences() && !segment.sentences()->isEmpty()) {
        QStringList texts;
        // The HTML is converted only when the sentence has no text of its own. An empty sentence
        // still adds an entry, so its separators remain in the joined text.
        for (const Sentence &sentence : *segment.sentences())
            texts.append(sentence.text.isEmpty() && sentence.html ? htmlFragmentText(*sentence.html) : sentence.text);
        return texts.join(sentenceSeparator);
    }
    if (segment.text() && !segment.text()->isEmpty())
        return *segment.text();
    if (segment.html() && !segment.html()->isEmpty())
        return htmlFragmentText(*segment.html());
    QStringList parts;
    addPartTexts(segment.parts(), [&parts](const QString &text) { parts.append(text); });
    return parts.join(u' ');
}

} // namespace ReaderSegmentText
