#pragma once

#include "app/models/book_editing/book_document.h"
#include "app/services/book_editing/book_pdf_export_options.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>
#include <functional>

// Lays out a book document on PDF pages and writes it: sections from page breaks, the drawing of every block kind,
// a page number on every page. Synchronous and self-contained, for a worker thread; the fonts must be loaded.
namespace BookPdfRenderer {

// `images` holds the prepared bytes of every picture that loaded, by its address; `onBlock` hears the number of
// blocks begun.
QByteArray render(const BookDocument &document, const BookPdfExportOptions &options,
    const QHash<QString, QByteArray> &images, const std::function<void(int)> &onBlock);

// A colour text ("#8B4513", "FF8B4513"); opaque black when it does not read.
QColor colorFromHex(const QString &text);
// The accent of a callout label, or of none.
QColor accentFor(const std::optional<QString> &label, bool monochrome);
// Bidirectional marks and invisible joiners removed.
QString cleanText(const QString &text);
// True when the text holds a letter of a right-to-left script.
bool hasStrongRightToLeft(const QString &text);

} // namespace BookPdfRenderer
