#pragma once

#include "app/models/segments/segment_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <optional>

// WordprocessingML of the book's Word export: paragraphs, runs, callouts, tables, dividers and pictures, each a
// pure function returning XML text. Every text written drops the characters XML 1.0 forbids.
namespace DocxXml {

enum class FontRole { body, heading, subheading, quote, symbol };

struct Palette {
    QString accent;
    QString text;
};

struct InlineCalloutEntry {
    QString label;
    QString text;
};

// What the writers read of the reader and the export.
struct Context {
    bool useZaze = false;
    double fontSize = 18; // the reader's, in logical pixels
    bool monochrome = false;
    Qt::LayoutDirection ambient = Qt::LeftToRight;
    std::function<QString(const QString &)> zazeTransform {};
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
// xmlSafe, then "&", "<" and ">" escaped (and quotes, for attribute values).
QString escape(const QString &text);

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
QString paragraphXml(const ParagraphLook &look);

// The inline markup pipeline.
QString htmlToInlineMarkers(const QString &text);
QString normalizeInlineMarkerTokens(const QString &text);
std::optional<QString> canonicalizeInlineMarkerToken(const QString &token);
QString extractInlineCalloutTags(const QString &text, QList<InlineCalloutEntry> &entries);
QString replaceStandaloneInlineCalloutTokens(const QString &text, QList<InlineCalloutEntry> &entries);
QString sanitizeInlineRunText(const QString &text);
QString sanitizePlainText(const QString &text);

struct InlineRunsArgs {
    QString asciiFont;
    QString complexFont;
    std::optional<QString> colorHex {};
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    double sizePt = 12;
    bool monochrome = false;
};
QString inlineRunsXml(const QString &raw, const InlineRunsArgs &args);

// Per segment.
QString segmentDocumentExportText(const Segment &segment, const Context &context);
Qt::LayoutDirection segmentDirection(const Segment &segment, const Context &context);
QString segmentExportAlignment(const Segment &segment, Qt::LayoutDirection direction);
std::optional<QString> segmentCalloutLabel(const Segment &segment);
std::optional<double> parseTextIndentPx(const QString &value, double fontSize);
std::optional<int> segmentFirstLineIndentTwips(
    const Segment &segment, const QString &alignment, const Context &context);
int calloutIndentTwips(double fontSize);
// A chapter start: the title tag, or a heading of a level below 2.
bool isChapterStart(const Segment &segment);
QString textSegmentXml(const Segment &segment, const Context &context, bool pageBreakBefore);

QString dividerParagraphXml(bool monochrome);
QString tableXml(int contentWidth, Qt::LayoutDirection direction, bool monochrome, const QList<QStringList> &rows);
QString imageParagraphXml(
    int widthPx, int heightPx, int pictureId, int largestHeight, int contentWidth, const QString &relationshipId);
QString emptyParagraph();
QString pageBreakParagraph();

} // namespace DocxXml
