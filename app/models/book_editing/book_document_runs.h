#pragma once

#include "app/models/book_editing/book_document.h"

#include <QList>
#include <QString>

// The styled runs of a block's text, from inline markers ([B], [TERM], [I], **, *, [QUOTE*]) or from HTML.
namespace BookDocumentRuns {

struct Style {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<QString> colorHex {};
    BookDocumentFontFamily fontFamily = BookDocumentFontFamily::body;
};

// The marker tokens rewritten to their canonical form ("[в]" -> "[B]") and dangling render tokens removed.
QString prepareInlineText(const QString &text);
QList<BookDocumentTextRun> inlineRuns(const QString &text, const Style &base, Qt::LayoutDirection direction);
// Empty when the HTML yields nothing; falls back to the inline runs of the stripped text when it cannot be parsed.
QList<BookDocumentTextRun> htmlRuns(const QString &html, const Style &base, Qt::LayoutDirection direction);
QList<BookDocumentTextRun> merge(const QList<BookDocumentTextRun> &runs);

} // namespace BookDocumentRuns
