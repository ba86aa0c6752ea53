#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>
#include <optional>
#include <variant>

enum class BookDocumentBlockType {
    chapter,
    heading,
    subheading,
    paragraph,
    quote,
    callout,
    listItem,
    divider,
    image,
    table,
    videoLink,
    bookCard,
};

// The typefaces a run asks for; the renderer maps each to its faces. The last two are never assigned by the
// parser.
enum class BookDocumentFontFamily {
    body,
    title,
    quote,
    subheadingLtr,
    subheadingRtl,
    academyLtr,
    academyRtl,
    sans,
    serif,
};

enum class BookDocumentAlignment { left, right, center, justify };

// A piece of text with one style.
struct BookDocumentTextRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<QString> colorHex {}; // six hexadecimal digits, no "#"
    BookDocumentFontFamily fontFamily = BookDocumentFontFamily::body;

    bool canMerge(const BookDocumentTextRun &other) const
    {
        return bold == other.bold && italic == other.italic && underline == other.underline
            && colorHex == other.colorHex && fontFamily == other.fontFamily;
    }
    bool operator==(const BookDocumentTextRun &) const = default;
};

struct BookDocumentTextBlock {
    QList<BookDocumentTextRun> runs; // merged: no empty run, no two neighbours with one style
    BookDocumentAlignment alignment = BookDocumentAlignment::justify;
    double fontSizePt = 12;
    double lineHeight = 1.5;
    double firstLineIndentPt = 0;
    std::optional<QString> calloutLabel {};
};

struct BookDocumentTableBlock {
    QList<QStringList> rows; // the first is the header; all of one length
    std::optional<QString> caption {};
};

struct BookDocumentImageBlock {
    QString url; // trimmed, never empty
    std::optional<double> width {};
    std::optional<double> height {};
};

struct BookDocumentDividerBlock { };

// One block of an exported book: what it is, its tags, direction and page break, and the fields of its kind.
struct BookDocumentBlock {
    BookDocumentBlockType type = BookDocumentBlockType::paragraph;
    QStringList tags; // distinct upper-case tag names, in the segment's order
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool pageBreakBefore = false;
    std::variant<BookDocumentTextBlock, BookDocumentTableBlock, BookDocumentImageBlock, BookDocumentDividerBlock>
        content;

    const BookDocumentTextBlock *text() const { return std::get_if<BookDocumentTextBlock>(&content); }
    const BookDocumentTableBlock *table() const { return std::get_if<BookDocumentTableBlock>(&content); }
    const BookDocumentImageBlock *image() const { return std::get_if<BookDocumentImageBlock>(&content); }
    bool isDivider() const { return std::holds_alternative<BookDocumentDividerBlock>(content); }
};

struct BookDocumentMetadata {
    QString title;
    std::optional<QString> author {};
    std::optional<QString> description {};
};

// A book in the form it is exported in: its metadata and its blocks in segment order.
struct BookDocument {
    BookDocumentMetadata metadata;
    QList<BookDocumentBlock> blocks;
};
