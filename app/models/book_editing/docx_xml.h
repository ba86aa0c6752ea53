#pragma once

#include <QString>
#include <Qt>
#include <optional>

// WordprocessingML text of the book's Word export at its smallest: escaping, the fonts of each role, the callout
// palettes, runs and paragraphs, each a pure function returning XML text. Every text written drops the characters
// XML 1.0 forbids. The inline markup, the segments and the other blocks are written over these
// (`DocxInlineMarkup`, `DocxSegmentXml`, `DocxBlockXml`).
namespace DocxXml {

enum class FontRole { body, heading, subheading, quote, symbol };

struct Palette {
    QString accent;
    QString text;
};

struct RunFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<QString> colorHex {};
};

struct BorderSide {
    QString colorHex;
    int size = 20;
    QString style = QStringLiteral("single");
    int space = 0;
};

struct ParagraphLook {
    QString alignment = QStringLiteral("left");
    Qt::LayoutDirection direction = Qt::LeftToRight;
    double sizePt = 12;
    QString text {};
    RunFormat format {};
    bool pageBreakBefore = false;
    std::optional<QString> styleId {};
    std::optional<QString> asciiFont {};
    std::optional<QString> complexFont {};
    std::optional<BorderSide> top {}, left {}, bottom {}, right {};
    int spacingBefore = 0;
    int spacingAfter = 160;
    std::optional<int> leftIndent {}, rightIndent {}, firstLineIndent {}, hangingIndent {};
    bool keepLines = false;
    bool keepNext = false;
    std::optional<QString> runsXml {};
};

// Drops C0 controls but tab, line feed and carriage return, U+FFFE, U+FFFF and unpaired surrogates.
QString xmlSafe(const QString &text);
// xmlSafe, then "&", "<" and ">" escaped.
QString escape(const QString &text);
// escape, and double quotes too: the text of an attribute value.
QString attributeValue(const QString &text);

QString asciiFontForRole(FontRole role, Qt::LayoutDirection direction);
QString complexFontForRole(FontRole role, Qt::LayoutDirection direction);
QString alignmentValue(const QString &alignment, Qt::LayoutDirection direction);
int fontPtToHalfPoints(double points);
QString normalizedHex(const QString &color);
QString iconForLabel(const QString &label);
Palette paletteForLabel(const QString &label);
Palette resolvedPaletteForLabel(const QString &label, bool monochrome);

QString runXml(const QString &text, const std::optional<QString> &asciiFont, const std::optional<QString> &complexFont,
    Qt::LayoutDirection direction, double sizePt, const RunFormat &format = {});
// A run of the symbol font, left to right, in the given colour: icons, bullets and ornaments.
QString symbolRunXml(const QString &text, double sizePt, const QString &color);
QString paragraphXml(const ParagraphLook &look);

} // namespace DocxXml
