#pragma once

#include "app/models/segments/inline_span.h"
#include "app/models/segments/text_align.h"
#include "app/theme/text_style.h"

#include <QList>
#include <QString>
#include <Qt>
#include <optional>

// Turns an HTML fragment of content into styled spans: a fixed set of elements changes the style, blocks and
// list items break lines, a subset of inline CSS is honoured, and the bracket and asterisk markers of plain
// content work inside the markup too. Forgiving: what it cannot read it skips, and a fragment it cannot
// handle at all comes back as its raw text. Stateless; safe to call from any thread.
class HtmlRichTextParser {
public:
    static QList<InlineSpan> parseHtml(const QString &html, const TextStyle &baseStyle);
    // The first text-align declaration (or align attribute) anywhere in the fragment.
    static std::optional<TextAlign> extractTextAlign(const QString &html);
    // The first direction declaration (or dir attribute) anywhere in the fragment.
    static std::optional<Qt::LayoutDirection> extractTextDirection(const QString &html);
};
