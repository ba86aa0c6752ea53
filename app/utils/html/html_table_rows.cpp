/*
 * Reads the first table of a fragment into lists of cell texts. The markup is parsed once, then
 * descendants() is run three times over the same tree: for tables, for the rows of the first
 * table, and for the cells of each row. The node pointers it returns belong to the tree, so they
 * are used while `owned` still holds it; textContent() copies what goes into the result.
 */
#include "app/utils/html/html_table_rows.h"

#include <gumbo.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The parser frees its tree recursively; a fragment with more tags than this is refused, as rich text does.
constexpr qsizetype kMaxTableTags = 20000;

const GumboVector *childNodes(const GumboNode *node)
{
    switch (node->type) {
    case GUMBO_NODE_DOCUMENT:
        return &node->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
        return &node->v.element.children;
    default:
        return nullptr;
    }
}

bool isElement(const GumboNode *node, GumboTag tag)
{
    // The type is tested first because v is a union: v.element may be read for these two types
    // alone.
    return (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) && node->v.element.tag == tag;
}

// Every element under `root` (not `root` itself) that `wanted` accepts, in document order. An explicit stack:
// content may nest deeper than the call stack allows.
template<typename Wanted>
std::vector<const GumboNode *> descendants(const GumboNode *root, Wanted wanted)
{
    std::vector<const GumboNode *> found;
    std::vector<const GumboNode *> pending;
    const auto pushChildren = [&pending](const GumboNode *node) {
        if (const GumboVector *children = childNodes(node)) {
            for (unsigned i = children->length; i > 0; --i)
                pending.push_back(static_cast<const GumboNode *>(children->data[i - 1]));
        }
    };
    // Starting with the children keeps `root` out of its own results, so a search inside a table
    // does not find that table again.
    pushChildren(root);
    while (!pending.empty()) {
        const GumboNode *node = pending.back();
        pending.pop_back();
        if (wanted(node))
            found.push_back(node);
        // A match is searched further as well, which is how rows and cells of nested tables are
        // found.
        pushChildren(node);
    }
    return found;
}

// Takes in nested tables too: for a cell holding "a" and an inner table with one cell "b", the
// outer row reads "ab", "b" and the inner row "b".
QString textContent(const GumboNode *element)
{
    std::string text;
    const auto isText = [](const GumboNode *node) {
        return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA || node->type == GUMBO_NODE_WHITESPACE;
    };
    std::vector<const GumboNode *> pending {element};
    while (!pending.empty()) {
        const GumboNode *node = pending.back();
        pending.pop_back();
        if (isText(node)) {
            text += node->v.text.text;
        } else if (const GumboVector *children = childNodes(node)) {
            // Reverse order, so that the first child is popped first.
            for (unsigned i = children->length; i > 0; --i)
                pending.push_back(static_cast<const GumboNode *>(children->data[i - 1]));
        }
    }
    return QString::fromStdString(text);
}

} // namespace

QList<QStringList> htmlTableRows(const QString &html)
{
    if (html.trimmed().isEmpty() || html.count(u'<') > kMaxTableTags)
        return {};
    const QByteArray utf8 = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    // Parses the markup as if it stood inside a div instead of as a full document.
    options.fragment_context = GUMBO_TAG_DIV;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    GumboOutput *output = gumbo_parse_with_options(&options, utf8.constData(), std::size_t(utf8.size()));
    if (output == nullptr)
        return {};
    // Frees the tree on each return below. The default options serve for this because the copy
    // changed just the fragment fields, not the allocator.
    std::unique_ptr<GumboOutput, void (*)(GumboOutput *)> owned(
        output, [](GumboOutput *out) { gumbo_destroy_output(&kGumboDefaultOptions, out); });

    const std::vector<const GumboNode *> tables
        = descendants(output->document, [](const GumboNode *node) { return isElement(node, GUMBO_TAG_TABLE); });
    if (tables.empty())
        return {};
    QList<QStringList> rows;
    // The search goes to any depth because the HTML parser puts a tbody between the table and its
    // rows.
    for (const GumboNode *row :
        descendants(tables.front(), [](const GumboNode *node) { return isElement(node, GUMBO_TAG_TR); })) {
        QStringList cells;
        for (const GumboNode *cell : descendants(row,
                 [](const GumboNode *node) { return isElement(node, GUMBO_TAG_TH) || isElement(node, GUMBO_TAG_TD); }))
            cells += textContent(cell);
        if (!cells.isEmpty())
            rows += cells;
    }
    return rows;
}
