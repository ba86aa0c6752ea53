/*
 * Turns a text with light inline markup into styled spans by swapping marked runs for numbered
 * placeholders and expanding them afterwards. parseTextAndBoldQuotes drives it: heading and
 * metadata prefixes go first, tokens get one spelling, callouts and then styled runs move into a
 * StoredTexts, and processInlineTags walks what remains, recursing into stored runs so that nested
 * styles add up. The order matters, because the patterns rely on normalised tokens and a later
 * pass stores the placeholders of earlier ones. The patterns are built once, on first use, and
 * shared by all parsers.
 */
#include "app/models/segments/inline_marker_parser.h"

#include "app/models/segments/inline_callout_box.h"
#include "app/models/segments/segment_tag_utils.h"
#include "app/utils/text/bracket_tokens.h"
#include "app/utils/text/ecma_regex.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// A token holds at most this many characters between its brackets.
constexpr qsizetype kMaxMarkerTokenInside = 25;
// A leading metadata token ends within this many characters.
constexpr qsizetype kMaxMetadataTokenEnd = 100;
// Each round removes at most one token, so a ninth leading token stays in the text.
constexpr int kMaxMetadataRounds = 8;

// JavaScript's \s: the white space that trim() removes.
bool isJsSpace(QChar c)
{
    const char16_t u = c.unicode();
    // QChar::isSpace() does not count U+FEFF, the zero-width no-break space, so it is tested by
    // itself.
    return c.isSpace() || u == 0xFEFF || u == 0x00A0;
}

QString trimmedStartJs(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isJsSpace(text[i]))
        ++i;
    return text.sliced(i);
}

QString trimmedJs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isJsSpace(text[start]))
        ++start;
    while (end > start && isJsSpace(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

// Puts a backslash before each character with a meaning in a pattern, so that a tag name matches
// literally: "A.B" becomes "A\.B".
QString escapedForPattern(const QString &name)
{
    static const QString special = u"\\^$.*+?()[]{}|/-"_s;
    QString out;
    for (QChar c : name) {
        if (special.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

// The "s" flag lets the heading text run over line breaks: "## Title\nbody" gives level 2 and
// "Title\nbody". White space must follow the number signs, so "#tag" and seven signs in a row are
// no heading.
const EcmaRegex &headingPattern()
{
    static const EcmaRegex pattern(uR"(^(#{1,6})\s+(.*)$)", u"s");
    return pattern;
}

// Matches an opening tag, the shortest possible content and a closing tag in the form [/X], [X/]
// or [X]. The closing name is a back reference to the opening one, so [TIP]…[/NOTE] is no match,
// and two aliases of one tag pair up only after normalisation.
const EcmaRegex &calloutPattern()
{
    static const EcmaRegex pattern = [] {
        QStringList names;
        for (const auto &[key, tag] : InlineMarkerParser::calloutAliases()) {
            if (!names.contains(key))
                names += key;
        }
        for (const QString &tag : SegmentTagUtils::calloutTags()) {
            if (!names.contains(tag))
                names += tag;
        }
        for (QString &name : names)
            name = escapedForPattern(name);
        return EcmaRegex(uR"(\[\s*()"_s + names.join(u'|') + uR"()\s*\](.*?)\[\s*(?:/\s*\1|\1\s*/|\1)\s*\])"_s, u"is");
    }();
    return pattern;
}

const EcmaRegex &calloutPlaceholderPattern()
{
    static const EcmaRegex pattern(uR"(___CALLOUT_\d+___)", u"g");
    return pattern;
}

// Matches more than processInlineTags can resolve: there is no QUOTE list, and the prefixes are
// compared there in upper case. What matches here but has no stored text disappears from the
// output.
const EcmaRegex &placeholderPattern()
{
    static const EcmaRegex pattern(uR"(___(?:BOLD|MD_BOLD|TERM|ITALIC|MD_ITALIC|QUOTE|CALLOUT)_(\d+)___)", u"gi");
    return pattern;
}

// A passage must close on the line it opens on, with the partner of its own opening mark; a lone
// quotation mark stays ordinary text.
const EcmaRegex &quotedPassagePattern()
{
    static const EcmaRegex pattern(uR"("[^\n]*?"|«[^\n]*?»|“[^\n]*?”)", u"g");
    return pattern;
}

// The lists a placeholder refers to, by its kind.
enum StoredList { kBold, kMarkdownBold, kTerm, kItalic, kCallout };

// The five replacement passes: pattern, list and placeholder prefix.
struct MarkerPass {
    const char16_t *pattern;
    const char16_t *flags;
    StoredList list;
    // The index and "___" are appended to this. It has to agree with placeholderPattern and with
    // the prefixes listed in processInlineTags, or the run is never expanded.
    const char16_t *prefix;
};

// The passes run in this order, each on the text the previous one left, so a run of an earlier
// pass can sit inside one of a later: "**a [B]b[/B]**" is stored as "a ___BOLD_0___". The bracket
// patterns know upper-case names without spaces, which is what normalisation writes. A backslash
// before the opening asterisks prevents a match.
const MarkerPass kMarkerPasses[] = {
    {uR"(\[B\](.*?)\[(?:/B|B/|B)\])", u"s", kBold, u"___BOLD_"},
    {uR"(\[TERM\](.*?)\[(?:/TERM|TERM/|TERM)\])", u"s", kTerm, u"___TERM_"},
    {uR"(\[I\](.*?)\[(?:/I|I/|I)\])", u"s", kItalic, u"___ITALIC_"},
    {uR"((?<!\\)\*\*(.+?)\*\*(?!\*))", u"s", kMarkdownBold, u"___MD_BOLD_"},
    {uR"((?<!\\)\*([^*\n]+?)\*(?!\*))", u"", kItalic, u"___MD_ITALIC_"},
};

// The list is built in the order of kMarkerPasses, so `pass` is an index into both and must be
// within that table.
const EcmaRegex &markerPassPattern(int pass)
{
    static const QList<EcmaRegex> patterns = [] {
        QList<EcmaRegex> list;
        for (const MarkerPass &markerPass : kMarkerPasses)
            list += EcmaRegex(QStringView(markerPass.pattern), QStringView(markerPass.flags));
        return list;
    }();
    return patterns[pass];
}

} // namespace

// The number in a placeholder is an index into one of these lists, so entries are appended and
// never moved or removed. `lists` is indexed by StoredList up to kItalic; kCallout lies past its
// end and refers to `callouts`.
struct InlineMarkerParser::StoredTexts {
    QStringList lists[4]; // bold, Markdown bold, term, italic
    QList<InlineCalloutEntry> callouts;
};

// The segment tags are compared with upper-case canonical tags, so they have to be given in that
// form to have an effect.
InlineMarkerParser::InlineMarkerParser(bool darkMode, QStringList segmentTags, CalloutFactory calloutFactory)
    : m_dark(darkMode)
    , m_segmentTags(std::move(segmentTags))
    , m_calloutFactory(std::move(calloutFactory))
{
}

// Keys are upper case, and some words are also listed without their special Kazakh letters, such
// as КЕНЕС for КЕҢЕС. Each canonical tag is a key for itself, so resolving a name twice changes
// nothing.
const QList<std::pair<QString, QString>> &InlineMarkerParser::calloutAliases()
{
    static const QList<std::pair<QString, QString>> aliases {{u"TIP"_s, u"TIP"_s}, {u"КЕҢЕС"_s, u"TIP"_s},
        {u"КЕНЕС"_s, u"TIP"_s}, {u"IMPORTANT"_s, u"IMPORTANT"_s}, {u"МАҢЫЗДЫ"_s, u"IMPORTANT"_s},
        {u"МАНЫЗДЫ"_s, u"IMPORTANT"_s}, {u"FACT"_s, u"FACT"_s}, {u"ФАКТ"_s, u"FACT"_s}, {u"ФАКТІ"_s, u"FACT"_s},
        {u"MOTIVATION"_s, u"MOTIVATION"_s}, {u"МОТИВАЦИЯ"_s, u"MOTIVATION"_s}, {u"QUOTE"_s, u"QUOTE"_s},
        {u"ДӘЙЕКСӨЗ"_s, u"QUOTE"_s}, {u"ДАЙЕКСОЗ"_s, u"QUOTE"_s}, {u"WARNING"_s, u"WARNING"_s},
        {u"ЕСКЕРТУ"_s, u"WARNING"_s}, {u"DEFINITION"_s, u"DEFINITION"_s}, {u"АНЫҚТАМА"_s, u"DEFINITION"_s},
        {u"АНЫКТАМА"_s, u"DEFINITION"_s}, {u"NOTE"_s, u"NOTE"_s}, {u"ЕСКЕРТПЕ"_s, u"NOTE"_s}, {u"INFO"_s, u"INFO"_s},
        {u"АҚПАРАТ"_s, u"INFO"_s}, {u"АКПАРАТ"_s, u"INFO"_s}, {u"EXAMPLE"_s, u"EXAMPLE"_s}, {u"МЫСАЛ"_s, u"EXAMPLE"_s},
        {u"FAQ"_s, u"FAQ"_s}, {u"СҰРАҚ"_s, u"FAQ"_s}, {u"СУРАК"_s, u"FAQ"_s}, {u"CAUTION"_s, u"WARNING"_s},
        {u"DANGER"_s, u"WARNING"_s}, {u"SUCCESS"_s, u"TIP"_s}, {u"LIST_DOT"_s, u"LIST_DOT"_s}};
    return aliases;
}

// The comparison is exact, so callers bring the name to upper case first.
std::optional<QString> InlineMarkerParser::calloutAlias(const QString &name)
{
    for (const auto &[key, tag] : calloutAliases()) {
        if (key == name)
            return tag;
    }
    return std::nullopt;
}

QString InlineMarkerParser::stripBidiControls(const QString &text)
{
    return bracketTokens::stripBidiControls(text);
}

std::optional<MarkdownHeading> InlineMarkerParser::extractMarkdownHeading(const QString &text)
{
    const QString rest = trimmedStartJs(text);
    if (!rest.startsWith(u'#'))
        return std::nullopt;
    const std::optional<EcmaRegex::Match> match = headingPattern().match(rest);
    if (!match)
        return std::nullopt;
    return MarkdownHeading {int(match->span(1).length()), match->captured(2)};
}

std::optional<QString> InlineMarkerParser::canonicalizeInlineMarkerToken(const QString &rawToken)
{
    const QString token = stripBidiControls(rawToken);
    const auto canonical = [](const QString &name, bool closing, bool bang) -> std::optional<QString> {
        return (closing ? u"[/"_s : u"["_s) + (bang ? u"!"_s : QString()) + name + u']';
    };
    if (const std::optional<ParsedSegmentTagToken> parsed = SegmentTagUtils::parseBracketTagToken(token)) {
        // The style tokens lose a "!" here, while callout tokens below keep theirs.
        if (parsed->name == u"B" || parsed->name == u"TERM" || parsed->name == u"I")
            return canonical(parsed->name, parsed->isClosing, false);
        std::optional<QString> tag = calloutAlias(parsed->name);
        if (!tag && SegmentTagUtils::isCalloutTag(parsed->name))
            tag = parsed->name;
        if (tag)
            return canonical(*tag, parsed->isClosing, parsed->hasBang);
    }
    // Second attempt, for spellings the tag parser does not accept. "[** b / ]" is reduced to
    // "**b/", seen as closing by its slash, stripped to "b" and returned as "[/B]".
    if (token.size() > 3 && token.startsWith(u'[') && token.endsWith(u']')) {
        QString inner;
        for (QChar c : QStringView(token).sliced(1, token.size() - 2)) {
            if (!isJsSpace(c))
                inner += c;
        }
        const bool closing = inner.startsWith(u'/') || inner.endsWith(u'/');
        if (inner.startsWith(u'/'))
            inner.remove(0, 1);
        else if (inner.endsWith(u'/'))
            inner.chop(1);
        inner.remove(u'*');
        inner.replace(u'В', u'B').replace(u'в', u'B').replace(u'І', u'I').replace(u'і', u'I');
        inner = inner.toUpper();
        if (inner == u"B" || inner == u"TERM" || inner == u"I")
            return canonical(inner, closing, false);
        if (const std::optional<QString> tag = calloutAlias(inner))
            return canonical(*tag, closing, false);
    }
    return std::nullopt;
}

QString InlineMarkerParser::normalizeInlineMarkerTokens(const QString &text)
{
    return bracketTokens::rewrite(text, kMaxMarkerTokenInside, canonicalizeInlineMarkerToken);
}

QString InlineMarkerParser::transformOutsideMarkers(
    const QString &text, const std::function<QString(const QString &)> &transform)
{
    // A text that already holds a marker keeps it as typed: restoring would turn it into a token.
    if (!text.contains(u'[') || text.contains(u"__TAGMK"))
        return transform(text);
    QStringList tokens;
    const QString guarded = bracketTokens::protect(text, kMaxMarkerTokenInside, canonicalizeInlineMarkerToken, tokens);
    if (tokens.isEmpty())
        return transform(text);
    return bracketTokens::restore(transform(guarded), tokens);
}

// Works from the front: in "> [!NOTE]: Text" the ">" goes, then the token, then the colon, which
// leaves "Text". A quote sign is removed even when no token follows, but only one per round, so
// ">> x" becomes "> x".
QString InlineMarkerParser::stripLeadingMetadataMarkers(const QString &input)
{
    QString text = trimmedStartJs(input);
    for (int round = 0; round < kMaxMetadataRounds; ++round) {
        if (text.startsWith(u'>'))
            text = trimmedStartJs(text.sliced(1));
        else if (text.startsWith(u"&gt;"))
            text = trimmedStartJs(text.sliced(4));
        if (!text.startsWith(u'['))
            break;
        const qsizetype close = text.indexOf(u']');
        if (close < 0 || close > kMaxMetadataTokenEnd)
            break;
        const std::optional<ParsedSegmentTagToken> token = SegmentTagUtils::parseBracketTagToken(text.first(close + 1));
        // Only opening tokens with a "!" count as metadata; a plain [TIP] at the start is left for
        // the callout extraction.
        if (!token || !token->hasBang || token->isClosing)
            break;
        text = trimmedStartJs(text.sliced(close + 1));
        if (!text.isEmpty() && QStringView(u":-–—").contains(text[0]))
            text = trimmedStartJs(text.sliced(1));
    }
    return text;
}

// The leftmost callout wins and one nested inside it stays as markup in the stored content. The
// loop ends because each turn either shortens the text or moves the search past a new placeholder.
QString InlineMarkerParser::extractInlineCalloutTags(const QString &input, QList<InlineCalloutEntry> &entries) const
{
    if (!input.contains(u'['))
        return input;
    QString text = input;
    qsizetype from = 0;
    while (std::optional<EcmaRegex::Match> match = calloutPattern().match(text, from)) {
        // The pattern ignores case but the alias keys do not, hence toUpper(). A tag without an
        // alias keeps its own name.
        QString tag = trimmedJs(match->captured(1)).toUpper();
        tag = calloutAlias(tag).value_or(tag);
        const QString content = trimmedJs(match->captured(2));
        const qsizetype start = match->start();
        if (content.isEmpty()) {
            // Joining the text around a removed match can complete a token, so the search starts over.
            text.remove(start, match->length());
            from = 0;
        } else if (m_segmentTags.contains(tag) && trimmedJs(text.first(start)).isEmpty()
            && trimmedJs(text.sliced(match->end())).isEmpty()) {
            // Only the tokens are dropped, and the content is searched from its start since it may
            // hold callouts. For the segment tag TIP, "[TIP]a [NOTE]b[/NOTE][/TIP]" becomes "a
            // [NOTE]b[/NOTE]" and then "a ___CALLOUT_0___".
            text = content;
            from = 0;
        } else {
            // The placeholder holds no "[" and no earlier match appeared, so the search resumes at it.
            const QString placeholder = u"___CALLOUT_"_s + QString::number(entries.size()) + u"___"_s;
            // Appended after the number was taken from the size, so the placeholder names this
            // entry's index even when the caller's list was not empty.
            entries += InlineCalloutEntry {tag, content};
            text.replace(start, match->length(), placeholder);
            from = start + placeholder.size();
        }
    }
    return text;
}

TextStyle InlineMarkerParser::boldStyle(const TextStyle &style) const
{
    TextStyle bold = style;
    bold.fontWeight = 700;
    bold.color = QColor::fromRgba(m_dark ? 0xFFD99B66 : 0xFF8B4513);
    return bold;
}

// The decoration is replaced, not extended: a strike-through in force before the term is not
// carried into it.
TextStyle InlineMarkerParser::termStyle(const TextStyle &style) const
{
    TextStyle term = style;
    term.fontWeight = 700;
    term.color = QColor::fromRgba(m_dark ? 0xFF38BDF8 : 0xFF0891B2);
    term.decoration = TextStyle::Decorations(TextStyle::Decoration::Underline);
    term.decorationColor = QColor::fromRgba(m_dark ? 0xFF22D3EE : 0xFF06B6D4);
    term.decorationThickness = 1.5;
    return term;
}

// Leaves the font style alone: an [I] run stands out by weight and colour, whereas *x* gets its
// slant from markdownItalicStyle.
TextStyle InlineMarkerParser::bracketItalicStyle(const TextStyle &style) const
{
    TextStyle italic = style;
    italic.fontWeight = 600;
    italic.color = QColor::fromRgba(m_dark ? 0xFFD99B66 : 0xFF8B4513);
    return italic;
}

TextStyle InlineMarkerParser::markdownBoldStyle(const TextStyle &style)
{
    TextStyle bold = style;
    bold.fontWeight = 700;
    return bold;
}

// The weight is set outright, so an italic run inside a quoted passage goes from 700 down to 600.
TextStyle InlineMarkerParser::markdownItalicStyle(const TextStyle &style)
{
    TextStyle italic = style;
    italic.fontStyle = TextStyle::FontStyle::Italic;
    italic.fontWeight = 600;
    return italic;
}

InlineSpan InlineMarkerParser::calloutSpan(const InlineCalloutEntry &entry, const TextStyle &style) const
{
    if (m_calloutFactory)
        return m_calloutFactory(entry.tag, entry.content, style);
    // The span itself carries no style, so the style in force travels inside the box.
    return InlineSpan::embedded(std::make_shared<InlineCalloutBox>(entry.tag, entry.content, style));
}

QList<InlineSpan> InlineMarkerParser::parseTextAndBoldQuotes(const QString &input, const TextStyle &style) const
{
    QString text = input;
    // Only the heading's text goes on; its level is not reflected in the spans.
    if (const std::optional<MarkdownHeading> heading = extractMarkdownHeading(text))
        text = heading->text;
    text = stripLeadingMetadataMarkers(text);
    // Has to precede the extraction: [КЕҢЕС]a[/TIP] becomes a pair only once both tokens say TIP.
    text = normalizeInlineMarkerTokens(text);
    StoredTexts stored;
    text = extractInlineCalloutTags(text, stored.callouts);
    // The passes below still have to find these tokens; the second call, after them, makes no such
    // exception.
    static const QSet<QString> kept {u"B"_s, u"TERM"_s, u"I"_s};
    text = SegmentTagUtils::stripDanglingRenderTokens(text, kept, SegmentTagUtils::InlineFormatting::Keep);

    // With nothing but callouts and white space left, the cards are returned alone and the white
    // space between them is dropped. A blank text without callouts must not end here, as it would
    // give an empty list.
    if (!stored.callouts.isEmpty() && trimmedJs(calloutPlaceholderPattern().replaceAll(text, u"")).isEmpty()) {
        QList<InlineSpan> cards;
        for (const InlineCalloutEntry &entry : stored.callouts)
            cards += calloutSpan(entry, style);
        return cards;
    }

    for (int pass = 0; pass < int(std::size(kMarkerPasses)); ++pass) {
        const MarkerPass &markerPass = kMarkerPasses[pass];
        QStringList &list = stored.lists[markerPass.list];
        // Each list counts from 0: "[B]a[/B] **b**" becomes "___BOLD_0___ ___MD_BOLD_0___". Both
        // italic passes share one list, so after one [I] run the first *x* is ___MD_ITALIC_1___.
        text = markerPassPattern(pass).replaceAll(text, [&](const EcmaRegex::Match &match) {
            list += match.hasCaptured(1) ? match.captured(1) : QString();
            return QString::fromUtf16(markerPass.prefix) + QString::number(list.size() - 1) + u"___"_s;
        });
    }
    text = SegmentTagUtils::stripDanglingRenderTokens(text);

    QList<InlineSpan> spans;
    QList<std::pair<int, qsizetype>> expanding;
    qsizetype last = 0;
    // Passages are sought in the outer text only; quotation marks inside a stored run just take
    // that run's style. The marks stay part of the bold passage.
    for (const EcmaRegex::Match &match : quotedPassagePattern().matchAll(text)) {
        processInlineTags(text.sliced(last, match.start() - last), stored, style, spans, expanding);
        // A passage may hold runs stored by the passes; they are expanded rather than shown as placeholders.
        processInlineTags(match.captured(), stored, markdownBoldStyle(style), spans, expanding);
        last = match.end();
    }
    processInlineTags(text.sliced(last), stored, style, spans, expanding);
    // Reached for an empty text, or when each placeholder was dropped.
    if (spans.isEmpty())
        spans += InlineSpan::plain(text, style);
    return spans;
}

// Appends to `out` and leaves `expanding` as it found it. That list is the stack of stored texts
// now being expanded, shared by all levels of the recursion.
void InlineMarkerParser::processInlineTags(const QString &input, const StoredTexts &stored, const TextStyle &style,
    QList<InlineSpan> &out, QList<std::pair<int, qsizetype>> &expanding) const
{
    if (input.isEmpty())
        return;
    const QString text = stripBidiControls(input);
    struct Kind {
        const char16_t *prefix;
        int list;
    };
    static const Kind kinds[] = {{u"___BOLD_", kBold}, {u"___MD_BOLD_", kMarkdownBold}, {u"___TERM_", kTerm},
        {u"___MD_ITALIC_", kItalic}, {u"___ITALIC_", kItalic}, {u"___CALLOUT_", kCallout}};
    qsizetype last = 0;
    for (const EcmaRegex::Match &match : placeholderPattern().matchAll(text)) {
        if (match.start() > last)
            out += InlineSpan::plain(text.sliced(last, match.start() - last), style);
        // Moved on before any `continue` below, so a placeholder that cannot be resolved is left
        // out instead of shown.
        last = match.end();
        const QString placeholder = match.captured();
        const Kind *kind = nullptr;
        for (const Kind &candidate : kinds) {
            if (placeholder.startsWith(QStringView(candidate.prefix))) {
                kind = &candidate;
                break;
            }
        }
        bool ok = false;
        // The pattern admits digits only, so the index is never negative and needs just an upper
        // check; a number too large for the type clears `ok`.
        const qsizetype index = match.captured(1).toLongLong(&ok);
        if (kind == nullptr || !ok)
            continue; // a QUOTE placeholder or one written in lower case
        if (kind->list == kCallout) {
            if (index < stored.callouts.size())
                out += calloutSpan(stored.callouts[index], style);
            continue;
        }
        const QStringList &list = stored.lists[kind->list];
        // A stored text that names a placeholder being expanded above it would never end.
        const std::pair<int, qsizetype> key {kind->list, index};
        if (index >= list.size() || expanding.contains(key))
            continue;
        // Derived from the style in force here, so nesting adds up: in "[TERM]a [B]b[/B][/TERM]"
        // the "b" keeps the term's underline but takes the bold colour.
        TextStyle runStyle;
        const QStringView prefix(kind->prefix);
        if (prefix == u"___BOLD_")
            runStyle = boldStyle(style);
        else if (prefix == u"___MD_BOLD_")
            runStyle = markdownBoldStyle(style);
        else if (prefix == u"___TERM_")
            runStyle = termStyle(style);
        else if (prefix == u"___MD_ITALIC_")
            runStyle = markdownItalicStyle(style);
        else
            runStyle = bracketItalicStyle(style);
        // Pushed for the duration of the call only. "[B]___BOLD_0___[/B]" stores a text naming
        // itself, which the check above stops, while the same placeholder twice side by side
        // expands both times.
        expanding += key;
        processInlineTags(list[index], stored, runStyle, out, expanding);
        expanding.removeLast();
    }
    if (last < text.size())
        out += InlineSpan::plain(text.sliced(last), style);
}
