/*
 * Splits the text of HTML text nodes into styled runs at bracket markers and asterisks. buildSpans
 * rewrites tokens to one spelling, then goes from marker to marker: the text before a marker is
 * output in the present state, and apply then changes that state. The flags outlive the call, so
 * text nodes must be passed in document order to the same object. styleForState builds every style
 * afresh from the base and the flags, so closing a marker needs no undo.
 */
#include "app/models/segments/html_inline_markers.h"

#include "app/models/segments/segment_tag_utils.h"
#include "app/utils/text/bracket_tokens.h"
#include "app/utils/text/content_text.h"
#include "app/utils/text/ecma_regex.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// A token holds at most this many characters between its brackets.
constexpr qsizetype kMaxTokenInside = 25;

// The word boundary matters: "[/LINK]" and "[link 3]" match, "[LINKS]" does not.
const EcmaRegex &linkToken()
{
    static const EcmaRegex pattern(uR"(^\[\s*/?\s*LINK\b[^\]]*\]$)", u"i");
    return pattern;
}

// Matches a token with an exclamation mark right after the opening bracket or before the closing
// one, as in "[!note]" and "[note!]".
const EcmaRegex &calloutToken()
{
    static const EcmaRegex pattern(uR"(^\[\s*(?:![^\]]+|[^\]]+!)\s*\]$)");
    return pattern;
}

// "**" stands before the single star so that a pair is read as one marker. The lookbehind keeps a
// star after a backslash out of the single-star branch.
const EcmaRegex &markerPattern()
{
    static const EcmaRegex pattern(
        uR"(\[/?(?:B|В)/?\]|\[/?TERM/?\]|\[/?I/?\]|\[/?QUOTE/?\]|\*\*|(?<!\\)\*(?!\*))", u"gi");
    return pattern;
}

// Tests exact upper-case spellings, which is enough because normalizeTokens has already rewritten
// variants such as "[b]" or "[B/]".
bool hasMarkerToken(const QString &text)
{
    static const QStringList tokens {u"[B]"_s, u"[/B]"_s, u"[В]"_s, u"[/В]"_s, u"[TERM]"_s, u"[/TERM]"_s, u"[I]"_s,
        u"[/I]"_s, u"[QUOTE]"_s, u"[/QUOTE]"_s};
    return std::any_of(tokens.begin(), tokens.end(), [&text](const QString &token) { return text.contains(token); });
}

// The lower-case Cyrillic letters need their own mapping, since upper-casing them gives Cyrillic
// capitals and not the Latin ones compared later.
QString withLatinLookAlikes(QString text)
{
    text.replace(u'В', u'B').replace(u'в', u'B').replace(u'І', u'I').replace(u'і', u'I');
    return text;
}

} // namespace

QString HtmlInlineMarkers::stripBidiControls(const QString &text)
{
    return bracketTokens::stripBidiControls(text);
}

// "[ b / ]" loses its spaces, counts as closing because of the slash, and becomes "[/B]". Names
// other than the four markers give nullopt.
std::optional<QString> HtmlInlineMarkers::canonicalToken(const QString &token)
{
    const QString t = stripBidiControls(token);
    if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']'))
        return std::nullopt;
    QString inside;
    for (QChar c : QStringView(t).sliced(1, t.size() - 2)) {
        if (!contentText::isPatternSpace(c))
            inside += c;
    }
    if (inside.isEmpty())
        return std::nullopt;
    // A slash on either side means closing, but only one is removed, so "[/B/]" is not recognised.
    const bool closing = inside.startsWith(u'/') || inside.endsWith(u'/');
    if (inside.startsWith(u'/'))
        inside.remove(0, 1);
    else if (inside.endsWith(u'/'))
        inside.chop(1);
    inside.remove(u'*');
    const QString name = withLatinLookAlikes(inside).toUpper();
    if (name != u"B" && name != u"TERM" && name != u"QUOTE" && name != u"I")
        return std::nullopt;
    return (closing ? u"[/"_s : u"["_s) + name + u']';
}

QString HtmlInlineMarkers::normalizeTokens(const QString &text)
{
    return bracketTokens::rewrite(text, kMaxTokenInside, [](const QString &token) -> std::optional<QString> {
        if (linkToken().test(token) || calloutToken().test(token))
            return QString();
        return canonicalToken(token);
    });
}

QList<InlineSpan> HtmlInlineMarkers::buildSpans(const QString &rawText, const TextStyle &style)
{
    static const QSet<QString> markerTags {u"B"_s, u"TERM"_s, u"I"_s, u"QUOTE"_s};
    const QString text = SegmentTagUtils::stripDanglingRenderTokens(
        stripBidiControls(normalizeTokens(rawText)), markerTags, SegmentTagUtils::InlineFormatting::Keep);
    // The anyOpen test is needed because a marker left open by an earlier node must style this
    // text even if it has no marker of its own.
    if (!hasMarkerToken(text) && !text.contains(u'*') && !anyOpen())
        return {InlineSpan::plain(text, style)};

    QList<InlineSpan> spans;
    // Empty pieces are dropped, so neighbouring markers make no empty runs, and a text of markers
    // alone gives an empty list.
    auto appendText = [&](qsizetype from, qsizetype to) {
        const QString piece = SegmentTagUtils::stripDanglingRenderTokens(text.sliced(from, to - from));
        if (!piece.isEmpty())
            spans.append(InlineSpan::plain(piece, styleForState(style)));
    };
    qsizetype last = 0;
    for (const EcmaRegex::Match &match : markerPattern().matchAll(text)) {
        appendText(last, match.start());
        // Applied after the text before it was output, so the new state starts behind the marker:
        // "a[B]b[/B]c" gives a plain, a bold and a plain run.
        apply(match.captured());
        last = match.end();
    }
    appendText(last, text.size());
    return spans;
}

// A repeated opening marker switches its flag off again, while a closing one only clears it and
// does nothing if it wasn't open. "**" has its own flag, so "[/B]" does not end it.
void HtmlInlineMarkers::apply(const QString &marker)
{
    const QString m = marker.toUpper().replace(u'В', u'B');
    auto toggleOrClear = [&m](bool &flag, const QString &name) {
        if (m == u'[' + name + u']')
            flag = !flag;
        else if (m == u"[/"_s + name + u']' || m == u'[' + name + u"/]"_s)
            flag = false;
    };
    if (m == u"**") {
        m_strong = !m_strong;
    } else if (m == u"*") {
        m_emphasis = !m_emphasis;
    } else {
        toggleOrClear(m_bold, u"B"_s);
        toggleOrClear(m_term, u"TERM"_s);
        toggleOrClear(m_italic, u"I"_s);
        toggleOrClear(m_quote, u"QUOTE"_s);
    }
}

// The order of the blocks decides conflicts, as later ones overwrite colour and weight. Bold with
// italic ends at weight 600 in the italic colour; adding quote changes the colour but keeps the
// 600.
TextStyle HtmlInlineMarkers::styleForState(const TextStyle &base) const
{
    TextStyle style = base;
    if (m_bold) {
        style.fontWeight = 700;
        style.color = QColor::fromRgba(0xFF0A5B59);
    } else if (m_strong) {
        style.fontWeight = 700;
    }
    if (m_term) {
        style.fontWeight = 700;
        style.color = QColor::fromRgba(0xFF0891B2);
        style.decoration = TextStyle::Decorations(TextStyle::Decoration::Underline);
        style.decorationColor = QColor::fromRgba(0xFF06B6D4);
        style.decorationThickness = 1.5;
    }
    if (m_italic || m_emphasis) {
        style.color = QColor::fromRgba(0xFF3B4D2A);
        style.fontStyle = TextStyle::FontStyle::Italic;
        style.fontWeight = 600;
    }
    if (m_quote) {
        style.fontStyle = TextStyle::FontStyle::Italic;
        style.color = QColor::fromRgba(0xFF1A1A2E);
    }
    return style;
}
