/*
 * Converts a lesson's HTML-like text into plain heading and paragraph blocks, and supplies the
 * labels and size limits of the player card. The text passes through a fixed chain: line-making
 * tags become newlines, other tags are dropped, entities are decoded, long gaps are shortened, and
 * the result is split at blank lines. Headings travel through that chain as a "## " prefix, which
 * the last step reads and removes. The only state is the set of patterns, each built once on first
 * use.
 */
#include "app/controllers/courses/lesson_page_text.h"

#include "app/controllers/courses/lesson_player_texts.h"
#include "app/utils/text/ecma_regex.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace lessonPageText {

namespace {

// Accepts "<br>", "<br/>" and "<br />".
const EcmaRegex &lineBreakTag()
{
    static const EcmaRegex pattern(u"<br\\s*/?>", u"g");
    return pattern;
}

const EcmaRegex &headingOpen()
{
    static const EcmaRegex pattern(u"<h[1-6]>", u"g");
    return pattern;
}

const EcmaRegex &headingClose()
{
    static const EcmaRegex pattern(u"</h[1-6]>", u"g");
    return pattern;
}

const EcmaRegex &anyTag()
{
    static const EcmaRegex pattern(u"<[^>]*>", u"g");
    return pattern;
}

const EcmaRegex &blankRun()
{
    // Three or more newlines, with any white space between them, match as one run, so the
    // replacement leaves a single blank line.
    static const EcmaRegex pattern(u"\\n\\s*\\n\\s*\\n", u"g");
    return pattern;
}

const EcmaRegex &decimalReference()
{
    static const EcmaRegex pattern(u"&#(\\d+);", u"g");
    return pattern;
}

const EcmaRegex &hexReference()
{
    static const EcmaRegex pattern(u"&#x([0-9a-fA-F]+);", u"g");
    return pattern;
}

const EcmaRegex &leadingHashes()
{
    // Has no "g" flag, since the anchor allows just one match, at the start of the piece.
    static const EcmaRegex pattern(u"^#+\\s*");
    return pattern;
}

const EcmaRegex &outerBlanks()
{
    static const EcmaRegex pattern(u"^\\s+|\\s+$", u"g");
    return pattern;
}

// JavaScript's trim: its white space includes U+FEFF, which QString::trimmed keeps.
QString trimmed(const QString &text)
{
    return outerBlanks().replaceAll(text, u"");
}

// The character a numeric reference names, or the reference itself when it names none: a decoded 0 or lone
// surrogate would put a broken character into the text.
QString referenced(const EcmaRegex::Match &match, int base)
{
    bool ok = false;
    // The conversion also fails for a number too large for the type. "&#1179;" and "&#x49B;" both
    // give "қ", while "&#0;" stays as written.
    const uint code = match.captured(1).toUInt(&ok, base);
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return match.captured(0);
    const char32_t character = code;
    return QString::fromUcs4(&character, 1);
}

} // namespace

QString decodeHtmlEntities(const QString &text)
{
    static const std::pair<QString, QString> named[] = {{u"&nbsp;"_s, u" "_s}, {u"&lt;"_s, u"<"_s},
        {u"&gt;"_s, u">"_s}, {u"&amp;"_s, u"&"_s}, {u"&quot;"_s, u"\""_s}, {u"&apos;"_s, u"'"_s},
        {u"&ldquo;"_s, u"\""_s}, {u"&rdquo;"_s, u"\""_s}, {u"&lsquo;"_s, u"'"_s}, {u"&rsquo;"_s, u"'"_s},
        {u"&ndash;"_s, u"–"_s}, {u"&mdash;"_s, u"—"_s}, {u"&hellip;"_s, u"…"_s}};
    QString result = text;
    for (const auto &[entity, replacement] : named)
        result.replace(entity, replacement);
    result = decimalReference().replaceAll(result, [](const EcmaRegex::Match &match) { return referenced(match, 10); });
    result = hexReference().replaceAll(result, [](const EcmaRegex::Match &match) { return referenced(match, 16); });
    return result;
}

// The order matters. Block tags must become newlines before the general pattern deletes the
// remaining tags, and entities are decoded after that, so an escaped "&lt;b&gt;" survives as the
// visible text "<b>".
QString processRichText(const QString &text)
{
    QString result = lineBreakTag().replaceAll(text, u"\n");
    // A closing and an opening tag give two newlines together: "<p>A</p><p>B</p>" ends as A and B
    // with a blank line between, which richTextBlocks splits into two blocks.
    for (const QString &tag : {u"<p>"_s, u"</p>"_s, u"<div>"_s, u"</div>"_s})
        result.replace(tag, u"\n"_s);
    // "<h2>T</h2><p>X</p>" becomes "## T", a blank line and "X", so the heading gets a block of
    // its own.
    result = headingOpen().replaceAll(result, u"\n## ");
    result = headingClose().replaceAll(result, u"\n");
    result = anyTag().replaceAll(result, u"");
    result = decodeHtmlEntities(result);
    result = blankRun().replaceAll(result, u"\n\n");
    return trimmed(result);
}

Block buildParagraph(const QString &piece)
{
    // One opening marker makes the entire piece a heading, and every "**" in it is removed: "##
    // **T**" gives "T". The piece must arrive trimmed, or a leading space would hide the marker.
    if (piece.startsWith(u'#') || piece.startsWith(u"**"_s)) {
        QString heading = leadingHashes().replace(piece, u"");
        heading.remove(u"**"_s);
        return {true, trimmed(heading)};
    }
    return {false, piece};
}

QList<Block> richTextBlocks(const QString &text)
{
    QList<Block> blocks;
    for (const QString &piece : processRichText(text).split(u"\n\n"_s)) {
        const QString clean = trimmed(piece);
        // Splitting an empty text still yields one empty piece; dropping it makes the result an
        // empty list.
        if (!clean.isEmpty())
            blocks.append(buildParagraph(clean));
    }
    return blocks;
}

std::optional<QString> durationText(std::optional<int> seconds)
{
    if (!seconds)
        return std::nullopt;
    // Dividing by 60.0 keeps the fraction for rounding: 90 seconds are 1.5 and show as 2 minutes,
    // while 29 seconds show as 0.
    return QString::number(std::lround(*seconds / 60.0)) + LessonPlayerTexts::minutesSuffix;
}

QString typeText(const std::optional<QString> &contentType)
{
    // Case is ignored, and a missing type or one other than video reads as audio.
    return contentType && contentType->toLower() == u"video"_s ? LessonPlayerTexts::typeVideo
                                                                : LessonPlayerTexts::typeAudio;
}

CardBounds playerCardBounds(bool accessDenied, bool hasError, bool minimized)
{
    // Refused access is tested first, so it wins over an error and ignores the minimized state.
    if (accessDenied)
        return {220, 440};
    if (hasError)
        return minimized ? CardBounds {64, 260} : CardBounds {180, 260};
    if (minimized)
        return {64, 72};
    return {180, 420};
}

} // namespace lessonPageText
