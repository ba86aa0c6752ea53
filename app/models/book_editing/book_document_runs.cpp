/*
 * Turns a block's text into styled runs along two routes. The marker route cleans the text, lifts
 * each marked span into a list and leaves a numbered placeholder behind, then expands the
 * placeholders recursively so that nested styles add up. The HTML route walks a parsed tree and
 * falls back to the marker route when the fragment has too many tags or does not parse. Both
 * routes drop text that sanitizes to nothing and finish in merge. The lifted spans live for one
 * call; only constants outlast it.
 */
#include "app/models/book_editing/book_document_runs.h"

#include "app/models/book_editing/book_document_parser.h"
#include "app/models/segments/segment_tag_utils.h"
#include "app/utils/text/ecma_regex.h"

#include <QDebug>
#include <array>
#include <gumbo.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace BookDocumentRuns {
namespace {

// The placeholder kinds, in the order their patterns run; the two italic forms share one list.
enum class Marker { bold, term, italic, mdBold, mdItalic, quote };

// The lifted spans of one inlineRuns call. A placeholder's number is an index into its list, so
// entries may only be appended; removing or reordering them would make placeholders already in the
// text point at the wrong span.
struct Stored {
    QList<QString> bold, term, italic, mdBold, quote;

    // Both italic kinds lead to one list, so their numbers run on: "[I]a[/I] *b*" gives
    // ___ITALIC_0___ and ___MD_ITALIC_1___. The kind written in the placeholder, not the list,
    // decides the style.
    QList<QString> &listOf(Marker marker)
    {
        switch (marker) {
        case Marker::bold:
            return bold;
        case Marker::term:
            return term;
        case Marker::mdBold:
            return mdBold;
        case Marker::quote:
            return quote;
        case Marker::italic:
        case Marker::mdItalic:
            break;
        }
        return italic;
    }
};

// A placeholder holding its own number would expand forever; nesting deeper than this is kept as plain text.
constexpr int kMaxMarkerDepth = 24;
// The HTML parser frees its tree recursively; larger fragments are read as plain text.
constexpr qsizetype kMaxHtmlTags = 4096;

BookDocumentTextRun runOf(const QString &text, const Style &style)
{
    return BookDocumentTextRun {text, style.bold, style.italic, style.underline, style.colorHex, style.fontFamily};
}

// Text made only of characters that sanitize removes adds no run.
void addSanitized(QList<BookDocumentTextRun> &runs, const QString &text, const Style &style)
{
    const QString clean = BookDocumentParser::sanitize(text);
    if (!clean.isEmpty())
        runs.append(runOf(clean, style));
}

// Works on a copy of the enclosing style, so a nested marker adds its flags while its colour
// replaces the outer one. In "**a [TERM]b[/TERM]**", a is only bold and b is bold, underlined and
// coloured 0891B2.
Style styled(Style style, Marker marker, Qt::LayoutDirection direction)
{
    static const QString brown = u"8B4513"_s;
    switch (marker) {
    case Marker::bold:
        style.bold = true;
        style.colorHex = brown;
        break;
    case Marker::mdBold:
        style.bold = true;
        break;
    case Marker::term:
        style.bold = true;
        style.underline = true;
        style.colorHex = u"0891B2"_s;
        break;
    case Marker::italic: // "[I]" looks like "[B]"; only the single asterisk is italic
        style.bold = true;
        // Also switches off an italic inherited from an enclosing single-asterisk span.
        style.italic = false;
        style.colorHex = brown;
        break;
    case Marker::mdItalic:
        style.italic = true;
        break;
    case Marker::quote:
        style.italic = true;
        style.colorHex = u"6B7280"_s;
        // In left-to-right text the quote keeps the family of the enclosing style.
        if (direction == Qt::RightToLeft)
            style.fontFamily = BookDocumentFontFamily::quote;
        break;
    }
    return style;
}

std::optional<Marker> markerOf(const QString &name)
{
    const QString upper = name.toUpper();
    if (upper == u"BOLD")
        return Marker::bold;
    if (upper == u"MD_BOLD")
        return Marker::mdBold;
    if (upper == u"TERM")
        return Marker::term;
    if (upper == u"ITALIC")
        return Marker::italic;
    if (upper == u"MD_ITALIC")
        return Marker::mdItalic;
    if (upper == u"QUOTE")
        return Marker::quote;
    return std::nullopt;
}

// Emits the text before each placeholder in the current style, then recurses into the stored span
// with the marker's style laid over it, and finally emits the tail. Runs are appended depth first,
// so they come out in reading order.
void expand(const QString &text, const Style &style, Stored &stored, Qt::LayoutDirection direction, int depth,
    QList<BookDocumentTextRun> &runs)
{
    static const EcmaRegex placeholder(u"___(BOLD|MD_BOLD|TERM|ITALIC|MD_ITALIC|QUOTE)_(\\d+)___"_s, u"gi"_s);
    if (depth > kMaxMarkerDepth) {
        addSanitized(runs, text, style);
        return;
    }
    qsizetype at = 0;
    for (const EcmaRegex::Match &match : placeholder.matchAll(text)) {
        addSanitized(runs, text.mid(at, match.start() - at), style);
        at = match.end();
        const std::optional<Marker> marker = markerOf(match.captured(1));
        bool ok = false;
        const qsizetype number = match.captured(2).toLongLong(&ok);
        // The marker always has a value here, because the pattern matches just the names markerOf
        // knows, and both ignore case. A name added to one must be added to the other.
        const QList<QString> &list = stored.listOf(*marker);
        // Source text may itself contain something shaped like a placeholder, so the number is
        // checked against the list. A number too long for 64 bits clears ok and is dropped as
        // well.
        if (!ok || number < 0 || number >= list.size())
            continue; // no such marker: the placeholder is dropped
        expand(list.at(number), styled(style, *marker, direction), stored, direction, depth + 1, runs);
    }
    addSanitized(runs, text.mid(at), style);
}

// Each pattern runs over the output of the one before, so a later marker can enclose an earlier
// placeholder: "**a [B]b[/B]**" first becomes "**a ___BOLD_0___**", then ___MD_BOLD_0___ with "a
// ___BOLD_0___" stored. Stored spans are not searched again, so changing the order of the patterns
// changes which nestings are recognised.
QString replaceMarkers(const QString &text, Stored &stored)
{
    static const struct {
        EcmaRegex pattern;
        Marker marker;
        QString prefix;
    } patterns[] = {
        {EcmaRegex(u"\\[B\\](.*?)\\[(?:/B|B/|B)\\]"_s, u"gs"_s), Marker::bold, u"___BOLD_"_s},
        {EcmaRegex(u"\\[TERM\\](.*?)\\[(?:/TERM|TERM/|TERM)\\]"_s, u"gs"_s), Marker::term, u"___TERM_"_s},
        {EcmaRegex(u"\\[I\\](.*?)\\[(?:/I|I/|I)\\]"_s, u"gs"_s), Marker::italic, u"___ITALIC_"_s},
        {EcmaRegex(u"(?<!\\\\)\\*\\*([^\\n]+?)\\*\\*(?!\\*)"_s, u"g"_s), Marker::mdBold, u"___MD_BOLD_"_s},
        {EcmaRegex(u"(?<!\\\\)\\*([^*\\n]+?)\\*(?!\\*)"_s, u"g"_s), Marker::mdItalic, u"___MD_ITALIC_"_s},
        {EcmaRegex(u"\\[QUOTE\\*\\](.*?)\\[(?:/QUOTE\\*|QUOTE\\*/|QUOTE\\*)\\]"_s, u"gs"_s), Marker::quote,
            u"___QUOTE_"_s},
    };
    QString out = text;
    for (const auto &entry : patterns) {
        QList<QString> &list = stored.listOf(entry.marker);
        const QString &prefix = entry.prefix;
        out = entry.pattern.replace(out, [&list, &prefix](const EcmaRegex::Match &match) {
            list.append(match.hasCaptured(1) ? match.captured(1) : QString());
            // The span was appended just above, so its index is the new size less one.
            return prefix + QString::number(list.size() - 1) + u"___"_s;
        });
    }
    return out;
}

// Rewrites "[b]", "[в]", "[!TERM]", "[/i]" and the like to the canonical inline marker tokens.
QString normalizeMarkerTokens(const QString &text)
{
    if (!text.contains(u'['))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != u'[') {
            out.append(c);
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(u']', i + 1);
        // A token has at most 25 characters between its brackets. Past that, or without a closing
        // bracket, only the "[" is copied and the scan resumes right behind it, so a real token
        // further on is still found.
        if (close < 0 || close - i - 1 > 25) {
            out.append(c);
            ++i;
            continue;
        }
        const QString token = text.mid(i, close - i + 1);
        const std::optional<ParsedSegmentTagToken> parsed = SegmentTagUtils::parseBracketTagToken(token);
        // Tokens that match none of the cases below are copied unchanged, brackets included.
        QString replacement = token;
        if (parsed && (parsed->name == u"B" || parsed->name == u"TERM" || parsed->name == u"I"))
            replacement = (parsed->isClosing ? u"[/"_s : u"["_s) + parsed->name + u']';
        else if (parsed && parsed->name == u"QUOTE" && !parsed->hasBang)
            replacement = parsed->isClosing ? u"[/QUOTE]"_s : u"[QUOTE]"_s;
        out.append(replacement);
        i = close + 1;
    }
    return out;
}

// Gumbo keeps node data in a union, so the element member may be read only for these two node
// types. The others, such as comments, give null and are skipped by expandNode.
const GumboVector *childrenOf(const GumboNode *node)
{
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)
        return &node->v.element.children;
    return nullptr;
}

// The style is passed by value: a tag changes it for its own subtree and leaves the siblings
// alone. Tags without a case add no style, but their children are still visited.
void expandNode(const GumboNode *node, Style style, QList<BookDocumentTextRun> &runs)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
        addSanitized(runs, QString::fromUtf8(node->v.text.text), style);
        return;
    }
    const GumboVector *children = childrenOf(node);
    if (!children)
        return;
    const GumboTag tag = node->v.element.tag;
    switch (tag) {
    case GUMBO_TAG_B:
    case GUMBO_TAG_STRONG:
        style.bold = true;
        break;
    case GUMBO_TAG_I:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CITE:
        style.italic = true;
        break;
    case GUMBO_TAG_U:
        style.underline = true;
        break;
    case GUMBO_TAG_BR:
        runs.append(runOf(u"\n"_s, style));
        return;
    case GUMBO_TAG_LI:
        runs.append(runOf(u"• "_s, style));
        break;
    default:
        break;
    }
    for (unsigned i = 0; i < children->length; ++i)
        expandNode(static_cast<const GumboNode *>(children->data[i]), style, runs);
    switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_LI:
        // Block elements end in a line break instead of starting with one, so "<p>a</p><p>b</p>"
        // yields "a\nb\n", with the last break kept.
        runs.append(runOf(u"\n"_s, style));
        break;
    default:
        break;
    }
}

} // namespace

QString prepareInlineText(const QString &text)
{
    // Stripping comes before normalising, because normalising turns a leading "[!TERM]" into
    // "[TERM]", which no longer has the form that the strip looks for.
    const QString stripped = normalizeMarkerTokens(BookDocumentParser::stripLeadingMetadataMarkers(text));
    static const QSet<QString> inlineTags {u"B"_s, u"TERM"_s, u"I"_s, u"QUOTE"_s};
    return SegmentTagUtils::stripDanglingRenderTokens(stripped, inlineTags, SegmentTagUtils::InlineFormatting::Keep);
}

QList<BookDocumentTextRun> inlineRuns(const QString &text, const Style &base, Qt::LayoutDirection direction)
{
    if (text.isEmpty())
        return {};
    Stored stored;
    const QString marked = replaceMarkers(prepareInlineText(text), stored);
    QList<BookDocumentTextRun> runs;
    // Expansion starts at depth 0 with the block's base style; text outside the markers keeps that
    // style.
    expand(marked, base, stored, direction, 0, runs);
    return merge(runs);
}

// The direction matters only on the fallback paths, where inlineRuns needs it for the quote font;
// the tree walk does not use it.
QList<BookDocumentTextRun> htmlRuns(const QString &html, const Style &base, Qt::LayoutDirection direction)
{
    Style plain = base;
    // The base colour is dropped for HTML on every path, while its bold, italic, underline and
    // font family carry over.
    plain.colorHex.reset();
    // Counting "<" is a cheap upper bound on the tags, taken before parsing so that a deep tree is
    // never built. Exactly 4096 still parses; 4097 does not.
    if (html.count(u'<') > kMaxHtmlTags)
        return inlineRuns(BookDocumentParser::stripMarkup(html), plain, direction);
    const QByteArray utf8 = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    // With a div as context the input is parsed as body content, and its top-level nodes become
    // direct children of the root, which the loop below walks.
    options.fragment_context = GUMBO_TAG_DIV;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    GumboOutput *output = gumbo_parse_with_options(&options, utf8.constData(), std::size_t(utf8.size()));
    if (!output || !output->root)
        return inlineRuns(BookDocumentParser::stripMarkup(html), plain, direction);
    // Frees the tree on every exit from here on. The tree refers to the source bytes, so utf8 has
    // to be declared earlier and outlive it.
    std::unique_ptr<GumboOutput, void (*)(GumboOutput *)> owned(
        output, [](GumboOutput *out) { gumbo_destroy_output(&kGumboDefaultOptions, out); });
    QList<BookDocumentTextRun> runs;
    const GumboVector &nodes = output->root->v.element.children;
    for (unsigned i = 0; i < nodes.length; ++i)
        expandNode(static_cast<const GumboNode *>(nodes.data[i]), plain, runs);
    return merge(runs);
}

// Compares each run only with the last one kept, so order is preserved and equal styles with
// another between them stay apart. Empty runs are skipped first and therefore never separate two
// runs that could join.
QList<BookDocumentTextRun> merge(const QList<BookDocumentTextRun> &runs)
{
    QList<BookDocumentTextRun> merged;
    for (const BookDocumentTextRun &run : runs) {
        if (run.text.isEmpty())
            continue;
        if (!merged.isEmpty() && merged.last().canMerge(run))
            merged.last().text += run.text;
        else
            merged.append(run);
    }
    return merged;
}

} // namespace BookDocumentRuns
