/*
 * Prepares book text for the reader and cuts excerpts for its search. protectInlineMarkers swaps
 * markers for placeholders ahead of a script conversion, and restoreInlineMarkers needs the same
 * marker list afterwards. fixRtlMarks then walks the restored text once, using consumeNumber to
 * find where each number ends, and adds directional characters. For the search, buildSearchSnippet
 * expects a query that has been through normalizeSearchInput.
 */
#include "app/models/reader/reader_display_text.h"

#include "app/models/segments/html_inline_markers.h"
#include "app/utils/html/html_fragment_text.h"
#include "app/utils/text/bracket_tokens.h"
#include "app/utils/text/content_text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ReaderDisplayText {

namespace {

// At most this many characters lie between a marker's brackets.
constexpr qsizetype kLongestMarkerInside = 33;
// Snippet sizes in characters: the context kept before and after a match, and the length of the
// opening shown when nothing matches.
constexpr qsizetype kSnippetBefore = 45;
constexpr qsizetype kSnippetAfter = 75;
constexpr qsizetype kSnippetHead = 140;

constexpr char16_t kLeftToRightIsolate = 0x2066;
constexpr char16_t kPopDirectionalIsolate = 0x2069;
constexpr char16_t kRightToLeftMark = 0x200F;

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Plain, no-break, thin and narrow no-break spaces, which can group digits as in "12 500".
bool isNumberSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x0020 || u == 0x00A0 || u == 0x2009 || u == 0x202F;
}

// Includes the Arabic decimal (U+066B) and thousands (U+066C) separators.
bool isNumberSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u',' || u == u'-' || u == u'.' || u == u'/' || u == u':' || u == 0x066B || u == 0x066C;
}

bool digitAt(QStringView text, qsizetype i)
{
    return i < text.size() && isAsciiDigit(text[i]);
}

// The bold and term markers that the fix-up isolates; "[I]" reads the same either way and is left alone.
const QString *isolatedMarkerAt(QStringView text, qsizetype i)
{
    // The comparison is exact, so it relies on markers being in their canonical spelling already.
    static const QString markers[] = {u"[TERM]"_s, u"[/TERM]"_s, u"[B]"_s, u"[/B]"_s};
    for (const QString &marker : markers) {
        if (text.sliced(i).startsWith(marker))
            return &marker;
    }
    return nullptr;
}

} // namespace

std::optional<QString> canonicalizeInlineMarkerToken(const QString &token)
{
    // The markup's own reading of a token, without its quote marker: book text keeps that one as text.
    std::optional<QString> marker = HtmlInlineMarkers::canonicalToken(token);
    // The suffix test catches the quote marker with or without a slash.
    if (marker && marker->endsWith(u"QUOTE]"))
        return std::nullopt;
    return marker;
}

QString protectInlineMarkers(const QString &text, QStringList &markers)
{
    return bracketTokens::protect(text, kLongestMarkerInside, canonicalizeInlineMarkerToken, markers);
}

QString restoreInlineMarkers(QString text, const QStringList &markers)
{
    return bracketTokens::restore(std::move(text), markers);
}

bool containsAsciiDigit(QStringView text)
{
    return std::any_of(text.begin(), text.end(), isAsciiDigit);
}

// Spaces and separators count only when a digit follows: "12 500, then" ends after "500", and
// "3.5." ends before its last dot. A sign alone is also consumed, so the caller checks that a
// digit comes after it.
qsizetype consumeNumber(QStringView text, qsizetype start)
{
    qsizetype i = start;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < text.size()) {
        const QChar c = text[i];
        if (isAsciiDigit(c) || c == u'%' || c.unicode() == 0x066A) {
            ++i;
        } else if (isNumberSpace(c)) {
            // Looks past the whole run of spaces first, so that trailing spaces stay outside the
            // number.
            qsizetype next = i;
            while (next < text.size() && isNumberSpace(text[next]))
                ++next;
            if (!digitAt(text, next))
                break; // the spaces end the number
            i = next;
        } else if (isNumberSeparator(c) && digitAt(text, i + 1)) {
            ++i;
        } else {
            break;
        }
    }
    return i;
}

QString fixRtlMarks(const QString &text)
{
    // A text with markers takes the pass too: without digits or guillemets its bold and term markers would
    // otherwise stay unisolated and flip around the words they mark.
    if (!text.contains(u'«') && !text.contains(u'»') && !text.contains(u'[') && !containsAsciiDigit(text))
        return text;
    const QStringView view(text);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    // Counts the isolates open at this point; numbers and markers inside one get no second
    // wrapping.
    int depth = 0;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c == u'<') {
            // Digits inside a tag, as in an attribute, must not gain invisible characters. A "<"
            // that is never closed copies the rest of the text unchanged.
            const qsizetype close = text.indexOf(u'>', i + 1);
            const qsizetype end = close < 0 ? text.size() : close + 1;
            out += view.sliced(i, end - i);
            i = end;
            continue;
        }
        if (u >= 0x2066 && u <= 0x2068) {
            ++depth;
        } else if (u == kPopDirectionalIsolate) {
            // An unmatched closing character must not take the depth below zero, or later numbers
            // would go unwrapped.
            if (depth > 0)
                --depth;
        } else if (const QString *marker = isolatedMarkerAt(view, i)) {
            const qsizetype after = i + marker->size();
            const bool wrapped = i > 0 && text[i - 1].unicode() == kLeftToRightIsolate && after < text.size()
                && text[after].unicode() == kPopDirectionalIsolate;
            if (depth > 0 || wrapped)
                out += *marker;
            else
                out += QChar(kLeftToRightIsolate) + *marker + QChar(kPopDirectionalIsolate);
            i = after;
            continue;
        } else if (c == u'«' || c == u'»') {
            // Guillemets get their marks even inside an isolate, unlike numbers and markers.
            out += QChar(kRightToLeftMark);
            out += c;
            out += QChar(kRightToLeftMark);
            ++i;
            continue;
        } else if (depth == 0 && (isAsciiDigit(c) || ((c == u'+' || c == u'-') && digitAt(view, i + 1)))) {
            // In "12.5 kg" only "12.5" is wrapped; the space and the unit stay outside.
            const qsizetype end = consumeNumber(view, i);
            out += QChar(kLeftToRightIsolate);
            out += view.sliced(i, end - i);
            out += QChar(kPopDirectionalIsolate);
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QString stripBidiControls(const QString &text)
{
    return bracketTokens::stripBidiControls(text);
}

QString stripHtml(const QString &html)
{
    return htmlFragmentText(html);
}

QString normalizeSearchInput(const QString &text)
{
    return contentText::trimmed(text).toLower();
}

// Matches on a lower-cased copy but cuts from the collapsed text, so the excerpt keeps its
// capitals. An empty or unmatched query gives the opening of the text.
QString buildSearchSnippet(const QString &text, const QString &normalizedQuery)
{
    QString collapsed;
    collapsed.reserve(text.size());
    bool inSpace = false;
    for (const QChar c : text) {
        if (contentText::isPatternSpace(c)) {
            inSpace = true;
            continue;
        }
        // A space is written only once a visible character follows, which drops leading and
        // trailing runs.
        if (inSpace && !collapsed.isEmpty())
            collapsed += u' ';
        inSpace = false;
        collapsed += c;
    }
    if (collapsed.isEmpty())
        return u"—"_s;
    const qsizetype length = collapsed.size();
    const qsizetype found = normalizedQuery.isEmpty() ? -1 : collapsed.toLower().indexOf(normalizedQuery);
    if (found < 0)
        return length <= kSnippetHead ? collapsed : collapsed.first(kSnippetHead) + u"..."_s;
    // Clamped: lower-casing may change a text's length.
    const qsizetype start = std::clamp<qsizetype>(found - kSnippetBefore, 0, length);
    // A 5-character query found at 100 in 300 characters gives 55 to 180, with dots on both sides;
    // found at 10, the excerpt starts at 0 without leading dots.
    const qsizetype end = std::clamp<qsizetype>(found + normalizedQuery.size() + kSnippetAfter, start, length);
    return (start > 0 ? u"..."_s : QString()) + collapsed.sliced(start, end - start)
        + (end < length ? u"..."_s : QString());
}

} // namespace ReaderDisplayText
