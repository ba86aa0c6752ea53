/*
 * Turns a segment's text, with HTML tags, bracket markers and asterisks mixed in it, into the w:r
 * runs of a Word paragraph. inlineRunsXml drives the work: HTML becomes bracket markers, the
 * markers are brought to one spelling, callouts are lifted out into a list and leave numbered
 * placeholders, and one scan then cuts the text at the remaining markers and writes each piece
 * with the formatting in force. The list joins these steps, because a placeholder's number is an
 * index into it. sanitizePlainText is the other way through, for callers that want the words
 * without formatting.
 */
#include "app/models/book_editing/docx_inline_markup.h"

#include "app/models/book_editing/book_document_parser.h"
#include "app/models/book_editing/docx_xml.h"
#include "app/models/reader/reader_display_text.h"
#include "app/models/segments/segment_tag_utils.h"
#include "app/utils/text/bracket_tokens.h"

#include <QRegularExpression>
#include <QSet>
#include <gumbo.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace DocxInlineMarkup {

using DocxXml::asciiFontForRole;
using DocxXml::complexFontForRole;
using DocxXml::FontRole;
using DocxXml::iconForLabel;
using DocxXml::Palette;
using DocxXml::ParagraphLook;
using DocxXml::paragraphXml;
using DocxXml::resolvedPaletteForLabel;
using DocxXml::runXml;
using DocxXml::symbolRunXml;

namespace {

// White space before a line feed goes, and two or more spaces or tabs become one space. A line's
// indentation is shortened, not removed: three spaces after a line feed leave one.
QString collapseSpaces(QString text)
{
    static const QRegularExpression beforeLineFeed(u"[ \\t]+\\n"_s);
    static const QRegularExpression runs(u"[ \\t]{2,}"_s);
    text.replace(beforeLineFeed, u"\n"_s);
    text.replace(runs, u" "_s);
    return text;
}

// Markup removed only where there is some: the fragment parser would also drop white space at the edges.
QString cleanRunText(const QString &text)
{
    const QString plain = ReaderDisplayText::stripBidiControls(text);
    // Edge spaces have to survive here. inlineRunsXml cuts "one **two**" into "one " and "two",
    // and the words would join in the document if the first piece lost its last space.
    return collapseSpaces(plain.contains(u'<') ? ReaderDisplayText::stripHtml(plain) : plain);
}

// Markers for one HTML node, in document order.
void markersOf(const GumboNode *node, QString &out)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
        out += QString::fromUtf8(node->v.text.text);
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
        return;
    const GumboElement &element = node->v.element;
    if (element.tag == GUMBO_TAG_BR) {
        out += u'\n';
        return;
    }
    const auto attribute = [&](const char *name) -> std::optional<QString> {
        const GumboAttribute *found = gumbo_get_attribute(&element.attributes, name);
        return found ? std::optional<QString>(QString::fromUtf8(found->value)) : std::nullopt;
    };
    // An element has one tag, so at most one marker pair goes round its children; nesting comes
    // from the recursion. An i element inside a b element gives [B][I]x[/I][/B].
    const bool bold = element.tag == GUMBO_TAG_STRONG || element.tag == GUMBO_TAG_B;
    const bool italic = element.tag == GUMBO_TAG_EM || element.tag == GUMBO_TAG_I;
    const bool underline = element.tag == GUMBO_TAG_U;
    const bool quote = element.tag == GUMBO_TAG_Q;
    bool term = false;
    // The class test looks for a substring, so the class "book-term" counts, even beside an
    // attribute term="false".
    if (element.tag == GUMBO_TAG_SPAN) {
        for (const char *name : {"data-term", "term"}) {
            const std::optional<QString> value = attribute(name);
            if (value && !value->trimmed().isEmpty() && value->trimmed().toLower() != u"false"_s)
                term = true;
        }
        const std::optional<QString> cssClass = attribute("class");
        if (cssClass && cssClass->contains(u"term"_s, Qt::CaseInsensitive))
            term = true;
    }
    if (bold)
        out += u"[B]"_s;
    if (italic)
        out += u"[I]"_s;
    if (underline)
        out += u"[U]"_s;
    if (quote)
        out += u"[QUOTE]"_s;
    if (term)
        out += u"[TERM]"_s;
    for (unsigned i = 0; i < element.children.length; ++i)
        markersOf(static_cast<const GumboNode *>(element.children.data[i]), out);
    if (term)
        out += u"[/TERM]"_s;
    if (quote)
        out += u"[/QUOTE]"_s;
    if (underline)
        out += u"[/U]"_s;
    if (italic)
        out += u"[/I]"_s;
    if (bold)
        out += u"[/B]"_s;
}

QString stripLeadingMetadataMarkers(const QString &text)
{
    return BookDocumentParser::stripLeadingMetadataMarkers(text);
}

} // namespace

QString htmlToInlineMarkers(const QString &text)
{
    if (!text.contains(u'<'))
        return text;
    // The bytes stay in a local until the end, because gumbo's tree keeps pointers into the buffer
    // it parsed.
    const QByteArray utf8 = text.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_DIV;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    GumboOutput *output = gumbo_parse_with_options(&options, utf8.constData(), std::size_t(utf8.size()));
    if (!output || !output->root)
        return text;
    // Owns the tree from here on, so the later return frees it. The default options fit the
    // destroyer because the parse used a copy of them, with the same allocator.
    std::unique_ptr<GumboOutput, void (*)(GumboOutput *)> owned(
        output, [](GumboOutput *out) { gumbo_destroy_output(&kGumboDefaultOptions, out); });
    QString out;
    const GumboVector &nodes = output->root->v.element.children;
    for (unsigned i = 0; i < nodes.length; ++i)
        markersOf(static_cast<const GumboNode *>(nodes.data[i]), out);
    // Markup without text, a lone HTML comment for instance, leaves nothing in out, and the plain
    // stripper then decides the result.
    return out.isEmpty() ? ReaderDisplayText::stripHtml(text) : out;
}

// Gives the one spelling of a marker that the later steps look for, or nothing when the token is
// no known marker. The segment tag parser is asked first; what it does not settle gets a looser
// reading of blanks, slashes, asterisks and look-alike letters.
std::optional<QString> canonicalizeInlineMarkerToken(const QString &token)
{
    const auto marker = [](const QString &name, bool closing) -> std::optional<QString> {
        if (name == u"B"_s || name == u"TERM"_s || name == u"I"_s)
            return closing ? u"[/%1]"_s.arg(name) : u"[%1]"_s.arg(name);
        return std::nullopt;
    };
    if (const std::optional<ParsedSegmentTagToken> parsed = SegmentTagUtils::parseBracketTagToken(token)) {
        if (const std::optional<QString> found = marker(parsed->name, parsed->isClosing))
            return found;
        if (parsed->name == u"QUOTE"_s && !parsed->hasBang)
            return parsed->isClosing ? u"[/QUOTE]"_s : u"[QUOTE]"_s;
        if (const std::optional<QString> callout = SegmentTagUtils::normalizeInlineCalloutToken(parsed->name))
            return parsed->isClosing ? u"[/%1]"_s.arg(*callout) : u"[%1]"_s.arg(*callout);
    }
    const QString trimmed = token.trimmed();
    if (trimmed.size() <= 2 || !trimmed.startsWith(u'[') || !trimmed.endsWith(u']'))
        return std::nullopt;
    QString inner = trimmed.mid(1, trimmed.size() - 2);
    // Compiled once: a hostile book holds thousands of bracket tokens.
    static const QRegularExpression blank(u"\\s"_s);
    // The looser reading of "[ В /]", with a Cyrillic letter: the blanks go, the slash at the end
    // makes it closing and the letter becomes a Latin B, which gives [/B].
    inner.remove(blank);
    bool closing = false;
    if (inner.startsWith(u'/')) {
        closing = true;
        inner.remove(0, 1);
    }
    if (inner.endsWith(u'/')) {
        closing = true;
        inner.chop(1);
    }
    inner.remove(u'*');
    inner.replace(u'В', u'B').replace(u'в', u'B').replace(u'І', u'I').replace(u'і', u'I');
    const QString upper = inner.toUpper();
    if (const std::optional<QString> found = marker(upper, closing))
        return found;
    if (upper.isEmpty())
        return std::nullopt;
    if (const std::optional<QString> callout = SegmentTagUtils::normalizeInlineCalloutToken(upper))
        return closing ? u"[/%1]"_s.arg(*callout) : u"[%1]"_s.arg(*callout);
    return std::nullopt;
}

QString normalizeInlineMarkerTokens(const QString &text)
{
    // At most 24 characters between the brackets.
    return bracketTokens::rewrite(text, 24, canonicalizeInlineMarkerToken);
}

// A callout ends at the nearest token of its own name. With a callout name X, "see [X]mind[/X]
// end" becomes "see ___CALLOUT_0___ end", and entry 0 holds the label and "mind". A closing token
// may also be written [X/] or as a second [X].
QString extractInlineCalloutTags(const QString &text, QList<InlineCalloutEntry> &entries)
{
    if (!text.contains(u'['))
        return text;
    // The names never change: the pattern is compiled once, not for every paragraph of a book.
    static const QRegularExpression pattern(
        u"\\[\\s*(%1)\\s*\\]([\\s\\S]*?)\\[\\s*(?:/\\s*\\1|\\1\\s*/|\\1)\\s*\\]"_s.arg(
            SegmentTagUtils::inlineCalloutRegexAlternation()),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    for (int guard = 0; guard < 10000; ++guard) {
        const QRegularExpressionMatch match = pattern.match(out);
        if (!match.hasMatch())
            break;
        const std::optional<QString> label = SegmentTagUtils::normalizeInlineCalloutToken(match.captured(1));
        QString replacement;
        if (label) {
            // The number is taken before the append, so it is the index the new entry will have.
            replacement = u"___CALLOUT_%1___"_s.arg(entries.size());
            entries.append({*label, sanitizePlainText(match.captured(2))});
        }
        out.replace(match.capturedStart(), match.capturedLength(), replacement);
    }
    return out;
}

// Handles what extractInlineCalloutTags left: an opening callout without an end becomes a
// placeholder with an empty text, and a stray closing one is dropped. It has to run second, or it
// would take the opening tokens of complete callouts and leave their text outside the entry.
QString replaceStandaloneInlineCalloutTokens(const QString &text, QList<InlineCalloutEntry> &entries)
{
    if (!text.contains(u'['))
        return text;
    static const QSet<QString> formatting {u"B"_s, u"TERM"_s, u"I"_s, u"QUOTE"_s};
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == u'[') {
            const qsizetype close = text.indexOf(u']', i + 1);
            if (close > i && close - i <= 49) {
                const QString token = text.mid(i, close - i + 1);
                const QString canonical = canonicalizeInlineMarkerToken(token).value_or(token);
                const std::optional<ParsedSegmentTagToken> parsed = SegmentTagUtils::parseBracketTagToken(canonical);
                if (parsed && !parsed->hasBang) {
                    const std::optional<QString> label = SegmentTagUtils::normalizeInlineCalloutToken(parsed->name);
                    if (label && !formatting.contains(*label)) {
                        if (!parsed->isClosing) {
                            out += u"___CALLOUT_%1___"_s.arg(entries.size());
                            entries.append({*label, QString()});
                        }
                        i = close + 1;
                        continue;
                    }
                }
            }
        }
        // Only one character is copied, so after a '[' that starts no callout the search goes on
        // right behind it.
        out += text.at(i++);
    }
    return out;
}

QString sanitizeInlineRunText(const QString &text)
{
    if (text.isEmpty())
        return text;
    return cleanRunText(text);
}

QString sanitizePlainText(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out = stripLeadingMetadataMarkers(normalizeInlineMarkerTokens(text));
    out = SegmentTagUtils::stripDanglingRenderTokens(out, {}, SegmentTagUtils::InlineFormatting::Strip);
    // Takes any bracket token left that opens with two capitals or underscores. A space replaces
    // it to keep the words on both sides apart. [1] and [see below] do not match.
    static const QRegularExpression tokens(u"\\[/?[A-Z_]{2,32}(?:[^\\]]{0,64})?\\]"_s);
    out.replace(tokens, u" "_s);
    return collapseSpaces(out).trimmed();
}

QString inlineRunsXml(const QString &raw, const InlineRunsArgs &args)
{
    // HTML goes first because it yields more bracket markers, which the normalizing step and the
    // callout search then see like those typed in the text.
    QString text = stripLeadingMetadataMarkers(normalizeInlineMarkerTokens(htmlToInlineMarkers(raw)));
    QList<InlineCalloutEntry> entries;
    text = extractInlineCalloutTags(text, entries);
    text = replaceStandaloneInlineCalloutTokens(text, entries);
    text = ReaderDisplayText::stripBidiControls(text);

    // Group 1 is a placeholder's number, 2 and 4 a slash before or after the name, 3 the name. Two
    // asterisks are tried before one, and a single one counts only without a backslash before it.
    static const QRegularExpression scan(
        u"___CALLOUT_(\\d+)___|\\[\\s*(/?)\\s*(B|TERM|I|U|QUOTE)\\s*(/?)\\s*\\]|\\*\\*|(?<!\\\\)\\*(?!\\*)"_s,
        QRegularExpression::CaseInsensitiveOption);
    // These are switches, not counters: in "[B]a[B]b[/B]c" the one closing marker ends the bold. A
    // marker that is not closed lasts to the end of the text.
    bool bold = false, term = false, italic = false, underline = false, quote = false, doubleStar = false, star = false;
    QString out;
    bool wrote = false;
    // A term is bold and underlined and a quote italic, on top of what args asks for. An empty
    // piece writes no run, so adjacent markers leave no empty runs behind.
    const auto flush = [&](const QString &piece) {
        const QString clean = cleanRunText(piece);
        if (clean.isEmpty())
            return;
        out += runXml(clean, args.asciiFont, args.complexFont, args.direction, args.sizePt,
            {.bold = args.bold || bold || doubleStar || term,
                .italic = args.italic || italic || star || quote,
                .underline = args.underline || underline || term,
                .colorHex = args.colorHex});
        wrote = true;
    };
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = scan.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        flush(text.mid(at, match.capturedStart() - at));
        at = match.capturedEnd();
        const QString whole = match.captured(0);
        if (!match.captured(1).isEmpty()) {
            const int index = match.captured(1).toInt();
            if (index >= 0 && index < entries.size()) {
                const InlineCalloutEntry &entry = entries.at(index);
                const Palette palette = resolvedPaletteForLabel(entry.label, args.monochrome);
                out += symbolRunXml(iconForLabel(entry.label) + u' ', args.sizePt, palette.accent);
                // A standalone callout has an empty text and gets only its icon. The body is bold
                // whatever the flags say and takes the palette's colour, not args.colorHex.
                if (!entry.text.trimmed().isEmpty())
                    out += runXml(entry.text, args.asciiFont, args.complexFont, args.direction, args.sizePt,
                        {.bold = true,
                            .italic = args.italic || italic || star || quote,
                            .underline = args.underline || underline,
                            .colorHex = palette.text});
                wrote = true;
            }
        } else if (!match.captured(3).isEmpty()) {
            const bool closing = !match.captured(2).isEmpty() || !match.captured(4).isEmpty();
            const QString name = match.captured(3).toUpper();
            // The pattern lets five names into group 3, so what is none of the first four is
            // QUOTE.
            bool &flag = name == u"B"_s ? bold
                : name == u"TERM"_s     ? term
                : name == u"I"_s        ? italic
                : name == u"U"_s        ? underline
                                        : quote;
            flag = !closing;
        } else if (whole == u"**"_s) {
            doubleStar = !doubleStar;
        } else {
            star = !star;
        }
    }
    flush(text.mid(at));
    // One run with the caller's formatting is written when the scan wrote none, so the result is
    // not an empty string even for empty text.
    if (!wrote) {
        out += runXml(cleanRunText(text), args.asciiFont, args.complexFont, args.direction, args.sizePt,
            {.bold = args.bold, .italic = args.italic, .underline = args.underline, .colorHex = args.colorHex});
    }
    return out;
}

} // namespace DocxInlineMarkup
