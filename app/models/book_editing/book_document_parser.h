#pragma once

#include "app/models/book_editing/book_document.h"

#include <QList>
#include <functional>
#include <optional>

class Segment;
struct BookModel;

// What the reader's settings give the parser.
struct BookDocumentParserConfig {
    double baseFontSize = 16; // logical pixels
    double lineHeight = 1.5;
    // Overrides every segment's own direction when set (the Zaze script).
    std::optional<Qt::LayoutDirection> direction {};
    // Applied to every segment text before parsing when set (the Zaze conversion).
    std::function<QString(const QString &)> textTransform {};
};

// Turns the reader's segments into the blocks of an exported book: kind, page breaks, size, alignment, indent,
// callout label, styled runs and table rows. Pure; never fails on content. Safe from any thread as long as the
// configuration's transform is.
class BookDocumentParser {
public:
    BookDocumentParser() = delete;

    static BookDocument parse(
        const BookModel &book, const BookDocumentParserConfig &config, const QList<Segment> &segments);

    // Removes the bidirectional marks and invisible joiners that must not reach a document.
    static QString sanitize(const QString &text);
    // Strips leading quote marks ("> ") and one leading "[!TAG]" with its separator; shared with the Word export.
    static QString stripLeadingMetadataMarkers(const QString &text);
    // The text of an HTML fragment; markup removed by pattern where it does not parse.
    static QString stripMarkup(const QString &html);
    // The segment's plain text: edited text, sentences, text, HTML text or the parts' texts.
    static QString plainText(const Segment &segment);
};
