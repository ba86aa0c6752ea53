/*
 * Turns an HTML fragment into a tree of styled runs. walkFragment has Gumbo build the node tree
 * and HtmlWalk goes through it depth first; each element collects its children's runs in a list of
 * its own, which is then wrapped in a group. Marker state and open lists are shared by the whole
 * walk, so nodes must be visited in document order. If a limit is exceeded or parsing fails, the
 * exception ends in parseHtml, which returns the raw text as one run. Alignment and direction
 * don't use the tree but search the markup with regular expressions.
 */
#include "app/models/segments/html_rich_text_parser.h"

#include "app/models/segments/html_element_style.h"
#include "app/models/segments/html_inline_markers.h"
#include "app/utils/text/ecma_regex.h"

#include <QDebug>
#include <gumbo.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Fragments with more tags are not parsed: the parser frees its tree recursively, one frame per level.
constexpr qsizetype kMaxRichTextTags = 20000;
// Deeper elements make the fragment unreadable (shown as its raw text) rather than exhaust the stack.
constexpr int kMaxDepth = 256;

// Chosen by nesting level modulo 3, so the fourth level starts again with the first bullet.
const char16_t *const kBullets[] = {u"•", u"◦", u"▪"};

// `counter` holds the last number given out, so the first item of an ordered list gets 1.
struct ListContext {
    bool ordered = false;
    int counter = 0;
};

// Gumbo has no name for tags it doesn't know, so theirs is cut from the source text. The piece is
// copied first because the call narrows it in place. It points into the parsed buffer, which must
// therefore outlive the walk.
QString elementName(const GumboElement &element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromLatin1(gumbo_normalized_tagname(element.tag));
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    return QString::fromUtf8(original.data, qsizetype(original.length)).toLower();
}

// Keeps an absent attribute (nullopt) apart from an empty one. The value is copied, so it doesn't
// depend on the tree.
std::optional<QString> attribute(const GumboElement &element, const char *name)
{
    const GumboAttribute *found = gumbo_get_attribute(&element.attributes, name);
    if (!found)
        return std::nullopt;
    return QString::fromUtf8(found->value);
}

bool isBlock(const QString &name)
{
    static const QStringList blocks {
        u"p"_s, u"div"_s, u"blockquote"_s, u"h1"_s, u"h2"_s, u"h3"_s, u"h4"_s, u"h5"_s, u"h6"_s, u"pre"_s};
    return blocks.contains(name);
}

// Elements whose content a page never shows: scripts, style sheets, inert templates, fallbacks for pages
// without scripts, and the document head (a fragment parse drops the head tag itself but keeps its title).
bool isHidden(const QString &name)
{
    static const QStringList hidden {u"script"_s, u"style"_s, u"template"_s, u"noscript"_s, u"head"_s, u"title"_s};
    return hidden.contains(name);
}

// "a", a newline, a tab and "b" become "a b". Collapsing stays within one text node, and a leading
// or trailing space is kept because it may separate words of neighbouring runs. Tabs turn into
// spaces even where whitespace is preserved.
QString normalizeText(QString text, bool preserveWhitespace)
{
    text.replace(u'\t', u' ');
    if (preserveWhitespace)
        return text;
    text.replace(u'\n', u' ');
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!(c == u' ' && out.endsWith(u' ')))
            out += c;
    }
    return out;
}

// The last non-empty text of a run list, looking into containers.
QString lastText(const QList<InlineSpan> &spans)
{
    for (auto it = spans.crbegin(); it != spans.crend(); ++it) {
        if (it->isEmbedded())
            continue;
        if (!it->text.isEmpty())
            return it->text;
        // Most text sits inside groups, so without this step addLineBreak would miss a newline
        // that ends a nested element.
        const QString inChildren = lastText(it->children);
        if (!inChildren.isEmpty())
            return inChildren;
    }
    return {};
}

// Tops up the newlines at the end instead of adding a fixed number. For a count of 2, "a" gets
// two, "a\n" gets one and "a\n\n" none. An empty list gets none, so neither a fragment nor an
// element starts with a blank line.
void addLineBreak(QList<InlineSpan> &output, int count, const TextStyle &style)
{
    if (output.isEmpty())
        return;
    const QString last = lastText(output);
    QString lineBreak(count, u'\n');
    if (last.endsWith(lineBreak))
        return;
    if (last.endsWith(u'\n') && count > 1)
        lineBreak.chop(1);
    output.append(InlineSpan::plain(lineBreak, style));
}

class HtmlWalk {
public:
    // `inListItem` and `preserveWhitespace` hold for everything below an "li" or "pre"; they are
    // passed down, not stored, so they end with the element. Nodes at the top have depth 0.
    void visit(const GumboNode *node, const TextStyle &style, QList<InlineSpan> &output, bool inListItem,
        bool preserveWhitespace, int depth)
    {
        if (depth > kMaxDepth)
            throw std::runtime_error("elements nested too deeply");
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            visitText(QString::fromUtf8(node->v.text.text), style, output, preserveWhitespace);
            break;
        case GUMBO_NODE_ELEMENT:
            visitElement(node->v.element, style, output, inListItem, preserveWhitespace, depth);
            break;
        // Comments, among others, produce no runs.
        default:
            break;
        }
    }

private:
    void visitText(const QString &raw, const TextStyle &style, QList<InlineSpan> &output, bool preserveWhitespace)
    {
        if (raw.isEmpty())
            return;
        const QString text = normalizeText(raw, preserveWhitespace);
        if (text.isEmpty())
            return;
        // Text without brackets or stars must still go through the markers while one is open, or
        // it would lose the style begun in an earlier node.
        if (text.contains(u'[') || text.contains(u'*') || m_markers.anyOpen())
            output.append(m_markers.buildSpans(text, style));
        else
            output.append(InlineSpan::plain(text, style));
    }

    void visitElement(const GumboElement &element, const TextStyle &style, QList<InlineSpan> &output, bool inListItem,
        bool preserveWhitespace, int depth)
    {
        const QString name = elementName(element);
        if (isHidden(name))
            return;
        // Appended without looking at what came before, so several "br" in a row each give a line,
        // unlike addLineBreak.
        if (name == u"br") {
            output.append(InlineSpan::plain(u"\n"_s, style));
            return;
        }
        if (name == u"hr") {
            addLineBreak(output, 1, style);
            output.append(InlineSpan::plain(u"-----"_s, style));
            addLineBreak(output, 1, style);
            return;
        }
        const bool block = isBlock(name);
        const bool list = name == u"ul" || name == u"ol";
        const bool item = name == u"li";
        // The break goes into the surrounding list, outside the element's own group. Inside a list
        // item it is left out, so a paragraph in an "li" starts on the same line as its marker.
        if ((block || list || item) && !inListItem)
            addLineBreak(output, 1, style);
        // Pushed before the children are visited, because listMarker reads the innermost list; the
        // matching removeLast follows once they are done.
        if (list)
            m_lists.append(ListContext {name == u"ol", 0});

        const TextStyle own = HtmlElementStyle::derive(
            style, name, attribute(element, "data-term"), attribute(element, "style").value_or(QString()));
        QList<InlineSpan> children;
        if (name == u"blockquote") {
            // A copy, so that only the bar turns grey and the quoted text keeps its own colour.
            TextStyle bar = own;
            bar.color = QColor::fromRgba(0xFF9E9E9E);
            children.append(InlineSpan::plain(u"| "_s, bar));
        }
        if (item)
            children.append(listMarker(own));
        for (unsigned i = 0; i < element.children.length; ++i) {
            visit(static_cast<const GumboNode *>(element.children.data[i]), own, children, inListItem || item,
                preserveWhitespace || name == u"pre", depth + 1);
        }
        // Elements without content leave no group behind.
        if (!children.isEmpty())
            output.append(InlineSpan::group(std::move(children), own));

        // An item ends with one newline. addLineBreak then finds it inside the list's group and
        // adds just one more after an outermost list, leaving a single blank line.
        if (item) {
            addLineBreak(output, 1, style);
        } else if (list) {
            m_lists.removeLast();
            if (!inListItem)
                addLineBreak(output, 2, style);
        } else if (block && !inListItem) {
            addLineBreak(output, 2, style);
        }
    }

    // Indents two spaces per enclosing list beyond the first. The second item of an "ol" inside a
    // "ul" gets "  2. ", numbered by its own list.
    InlineSpan listMarker(const TextStyle &itemStyle)
    {
        // The max covers an "li" outside any list: it is treated as level 0 and gets a bullet,
        // where -1 would index before the start of kBullets.
        const qsizetype level = std::max<qsizetype>(m_lists.size(), 1) - 1;
        QString marker = u"  "_s.repeated(level);
        if (!m_lists.isEmpty() && m_lists.last().ordered)
            marker += QString::number(++m_lists.last().counter) + u". "_s;
        else
            marker += QString::fromUtf16(kBullets[level % 3]) + u' ';
        TextStyle style = itemStyle;
        style.color = QColor::fromRgba(0xFF2F6B9C);
        style.fontWeight = 600;
        return InlineSpan::plain(marker, style);
    }

    HtmlInlineMarkers m_markers;
    QList<ListContext> m_lists;
};

QList<InlineSpan> walkFragment(const QString &html, const TextStyle &baseStyle)
{
    // Counting "<" gives a cheap figure before parsing. It has to come first, because once a tree
    // exists it must also be freed.
    if (html.count(u'<') > kMaxRichTextTags)
        throw std::runtime_error("too many tags");
    // The tree holds pointers into these bytes, so the array must stay alive and unchanged until
    // the walk is over.
    const QByteArray utf8 = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_DIV;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    // The tree is handed to a unique_ptr below, so it is freed even when the walk throws. Freeing
    // with the default options fits, since `options` is a copy of them with the same allocator.
    GumboOutput *output = gumbo_parse_with_options(&options, utf8.constData(), std::size_t(utf8.size()));
    if (!output)
        throw std::runtime_error("the HTML parser gave no tree");
    // A fragment's nodes are the children of the root element.
    std::unique_ptr<GumboOutput, void (*)(GumboOutput *)> owned(
        output, [](GumboOutput *out) { gumbo_destroy_output(&kGumboDefaultOptions, out); });
    QList<InlineSpan> spans;
    HtmlWalk walk;
    const GumboVector &nodes = output->root->v.element.children;
    for (unsigned i = 0; i < nodes.length; ++i)
        walk.visit(static_cast<const GumboNode *>(nodes.data[i]), baseStyle, spans, false, false, 0);
    return spans;
}

// The second pattern is tried only when the first finds nothing, so a CSS declaration wins over an
// attribute. With no match the empty result equals none of the words the callers test.
QString firstCapture(const QString &text, const EcmaRegex &first, const EcmaRegex &second)
{
    std::optional<EcmaRegex::Match> match = first.match(text);
    if (!match)
        match = second.match(text);
    return match ? match->captured(1) : QString();
}

} // namespace

// The runs are local to walkFragment, so a failure halfway shows the whole source text and not a
// partial result.
QList<InlineSpan> HtmlRichTextParser::parseHtml(const QString &html, const TextStyle &baseStyle)
{
    if (html.isEmpty())
        return {};
    try {
        return walkFragment(html, baseStyle);
    } catch (const std::exception &error) {
        qDebug().noquote() << u"Error parsing HTML: "_s + QString::fromUtf8(error.what());
        qDebug().noquote() << u"Stack trace: unavailable"_s;
        return {InlineSpan::plain(html, baseStyle)};
    }
}

// Takes the first declaration anywhere in the markup, not just on the outermost element. An
// unknown word such as "inherit" gives nullopt, and the attribute is then not consulted.
std::optional<TextAlign> HtmlRichTextParser::extractTextAlign(const QString &html)
{
    static const EcmaRegex declaration(uR"(text-align\s*:\s*([a-z-]+))");
    static const EcmaRegex attribute(uR"(align\s*=\s*["']?([a-z-]+))");
    const QString word = firstCapture(html.toLower(), declaration, attribute);
    if (word == u"left")
        return TextAlign::Left;
    if (word == u"right")
        return TextAlign::Right;
    if (word == u"center")
        return TextAlign::Center;
    if (word == u"justify")
        return TextAlign::Justify;
    if (word == u"start")
        return TextAlign::Start;
    if (word == u"end")
        return TextAlign::End;
    return std::nullopt;
}

// Here the patterns themselves admit only "rtl" and "ltr", so "direction: inherit" doesn't match
// and the attribute still gets its turn; "dir=auto" gives nullopt.
std::optional<Qt::LayoutDirection> HtmlRichTextParser::extractTextDirection(const QString &html)
{
    static const EcmaRegex declaration(uR"(direction\s*:\s*(rtl|ltr))");
    static const EcmaRegex attribute(uR"(dir\s*=\s*["']?(rtl|ltr))");
    const QString word = firstCapture(html.toLower(), declaration, attribute);
    if (word == u"rtl")
        return Qt::RightToLeft;
    if (word == u"ltr")
        return Qt::LeftToRight;
    return std::nullopt;
}
