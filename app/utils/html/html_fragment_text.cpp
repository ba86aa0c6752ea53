/*
 * Extracts plain text by parsing the fragment with Gumbo and walking the tree with a stack of
 * pending nodes. Input with too many tags skips the parser and goes through a simple character
 * filter instead.
 */
#include "app/utils/html/html_fragment_text.h"

#include <gumbo.h>
#include <string>
#include <vector>

namespace {

const GumboVector *childrenOf(const GumboNode *node)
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

// Markup alone, for fragments with more tags than the parser may safely nest (it frees its tree recursively).
QString strippedMarkup(const QString &html)
{
    QString text;
    bool inTag = false;
    for (QChar c : html) {
        if (c == u'<')
            inTag = true;
        else if (c == u'>' && inTag)
            inTag = false;
        else if (!inTag)
            text += c;
    }
    return text;
}

constexpr qsizetype kMaxFragmentTags = 4096;

} // namespace

QString htmlFragmentText(const QString &html)
{
    // Closing tags are counted too, so the count is an upper bound on the nesting depth.
    if (html.count(u'<') > kMaxFragmentTags)
        return strippedMarkup(html);
    const QByteArray utf8 = html.toUtf8();
    GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), std::size_t(utf8.size()));
    std::string text;
    // An explicit stack: content may nest elements deeper than the call stack allows.
    std::vector<const GumboNode *> pending {output->document};
    while (!pending.empty()) {
        const GumboNode *node = pending.back();
        pending.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA || node->type == GUMBO_NODE_WHITESPACE) {
            // Copies the text, since the node's string is freed with the tree.
            text += node->v.text.text;
        } else if (const GumboVector *children = childrenOf(node)) {
            // Pushed last to first, so the first child is popped next and the text comes out in
            // document order.
            for (unsigned i = children->length; i > 0; --i)
                pending.push_back(static_cast<const GumboNode *>(children->data[i - 1]));
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return QString::fromStdString(text);
}
