/*
 * Builds one Word paragraph from one text segment of the book. textSegmentXml sorts the segment
 * into a kind (title, heading, subheading, quote, list item, callout or plain text) by its tags,
 * base type and level, and the kind picks the font role, the palette, the way the runs are written
 * and the borders and indents. The smaller functions each answer one question from the segment and
 * the Context and change neither. Text reaches the runs in two ways: cleaned of markers for quotes
 * and list items, or raw into inlineRunsXml, which turns the markers into formatting.
 */
#include "app/models/book_editing/docx_segment_xml.h"

#include "app/models/book_editing/book_document_parser.h"
#include "app/models/book_editing/docx_inline_markup.h"
#include "app/models/book_editing/docx_xml.h"
#include "app/models/reader/reader_display_text.h"
#include "app/models/segments/segment_tag_utils.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace DocxSegmentXml {

using DocxInlineMarkup::InlineRunsArgs;
using DocxInlineMarkup::inlineRunsXml;
using DocxInlineMarkup::sanitizePlainText;
using DocxXml::alignmentValue;
using DocxXml::asciiFontForRole;
using DocxXml::BorderSide;
using DocxXml::complexFontForRole;
using DocxXml::FontRole;
using DocxXml::iconForLabel;
using DocxXml::Palette;
using DocxXml::ParagraphLook;
using DocxXml::paragraphXml;
using DocxXml::resolvedPaletteForLabel;
using DocxXml::runXml;
using DocxXml::symbolRunXml;

namespace {

bool headingBase(const Segment &segment)
{
    return segment.baseType() == u"heading"_s;
}

// A heading without a level counts as 99, that is as a deep one, so it does not pass for a chapter
// title.
qint64 levelOf(const Segment &segment)
{
    return segment.level().value_or(99);
}

} // namespace

// useZaze wins over the rest. A segment that has a style without a direction is left to right even
// when context.ambient is not; ambient counts only where there is no style.
Qt::LayoutDirection segmentDirection(const Segment &segment, const Context &context)
{
    if (context.useZaze)
        return Qt::RightToLeft;
    if (segment.style())
        return segment.style()->direction && segment.style()->direction->trimmed().toLower() == u"rtl"_s
            ? Qt::RightToLeft
            : Qt::LeftToRight;
    return context.ambient;
}

QString segmentDocumentExportText(const Segment &segment, const Context &context)
{
    // A card gives its title, author and description, one to a line, with blank ones left out. A
    // card without a book falls through to the cases below.
    if (segment.isBookCard() && segment.book()) {
        QStringList lines;
        for (const std::optional<QString> &part :
            {segment.book()->title, segment.book()->author, segment.book()->description}) {
            if (part && !part->trimmed().isEmpty())
                lines.append(part->trimmed());
        }
        return lines.join(u'\n').trimmed();
    }
    // A url that is present but empty still wins over the source, because value_or looks only at
    // presence.
    if (segment.baseType() == u"video"_s)
        return segment.url().value_or(segment.source().value_or(QString())).trimmed();
    QString display = BookDocumentParser::plainText(segment);
    // The transform runs before the cleaning, so sanitizePlainText works on the text that will be
    // written.
    if (context.useZaze && context.zazeTransform)
        display = context.zazeTransform(display);
    static const QRegularExpression beforeLineFeed(u"[ \\t]+\\n"_s);
    return sanitizePlainText(display).replace(beforeLineFeed, u"\n"_s).trimmed();
}

// A right-to-left title, subheading or heading is centred whatever its style says. Otherwise one
// of the four known style values decides, and after that the kind. A left-to-right heading of
// level 2, with no style and no such tag, ends as justify.
QString segmentExportAlignment(const Segment &segment, Qt::LayoutDirection direction)
{
    const bool headingLike = segment.hasTag(u"TITLE"_s) || segment.hasTag(u"SUBHEADING"_s) || headingBase(segment);
    const bool rtl = direction == Qt::RightToLeft;
    if (!(rtl && headingLike) && segment.style() && segment.style()->alignment) {
        const QString a = segment.style()->alignment->trimmed().toLower();
        if (a == u"center"_s || a == u"right"_s || a == u"left"_s || a == u"justify"_s)
            return a;
    }
    if (rtl && headingLike)
        return u"center"_s;
    if (segment.hasTag(u"TITLE"_s))
        return u"center"_s;
    if (headingBase(segment) && levelOf(segment) <= 1)
        return u"center"_s;
    if (segment.hasTag(u"SUBHEADING"_s))
        return rtl ? u"right"_s : u"left"_s;
    return u"justify"_s;
}

std::optional<QString> segmentCalloutLabel(const Segment &segment)
{
    if (segment.isBookCard())
        return u"BOOK"_s;
    if (segment.baseType() == u"video"_s)
        return u"VIDEO"_s;
    static const QSet<QString> callouts {u"WARNING"_s, u"CAUTION"_s, u"DANGER"_s, u"ERROR"_s, u"INFO"_s, u"NOTE"_s,
        u"TIP"_s, u"SUCCESS"_s, u"IMPORTANT"_s, u"LEAD"_s, u"CONCLUSION"_s, u"DEFINITION"_s, u"EXAMPLE"_s, u"FACT"_s,
        u"FAQ"_s, u"MOTIVATION"_s, u"HUMOR"_s, u"SPOILER"_s, u"STORY"_s, u"DIALOGUE"_s, u"POEM"_s, u"TASK"_s};
    // The first matching tag in the segment's own order decides, so a segment with two callout
    // tags takes the earlier one.
    for (const QString &tag : segment.specialTags()) {
        const QString name = SegmentTagUtils::normalizeTagToken(tag);
        if (callouts.contains(name))
            return name;
    }
    // The class has to match as a whole: "note box" gives nothing. The class note leads to INFO,
    // while sidebar leads to NOTE.
    if (segment.style() && segment.style()->cssClass) {
        const QString c = segment.style()->cssClass->trimmed().toLower();
        if (c == u"note"_s || c == u"info"_s)
            return u"INFO"_s;
        if (c == u"warning"_s)
            return u"WARNING"_s;
        if (c == u"sidebar"_s)
            return u"NOTE"_s;
    }
    return std::nullopt;
}

// Reads a CSS length as pixels; a bare number counts as pixels too. With fontSize 18, "1.5em"
// gives 27 and "12pt" gives 15.96. Other units give nothing: "2rem" loses its "em", and the "2r"
// that is left is no number.
std::optional<double> parseTextIndentPx(const QString &value, double fontSize)
{
    QString v = value.trimmed().toLower();
    if (v.isEmpty())
        return std::nullopt;
    double factor = 1;
    if (v.endsWith(u"em"_s)) {
        factor = fontSize;
        v.chop(2);
    } else if (v.endsWith(u"pt"_s)) {
        factor = 1.33;
        v.chop(2);
    } else if (v.endsWith(u"px"_s)) {
        v.chop(2);
    }
    bool ok = false;
    const double number = v.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number * factor;
}

std::optional<int> segmentFirstLineIndentTwips(const Segment &segment, const QString &alignment, const Context &context)
{
    for (const char16_t *tag : {u"TITLE", u"SUBHEADING", u"QUOTE", u"LIST_DOT"}) {
        if (segment.hasTag(QString::fromUtf16(tag)))
            return std::nullopt;
    }
    const QString base = segment.baseType();
    if (base == u"heading"_s || base == u"video"_s || base == u"table"_s || segment.isImage() || segment.isDivider()
        || segment.isBookCard() || segmentCalloutLabel(segment)
        || segmentDocumentExportText(segment, context).trimmed().isEmpty() || alignment == u"center"_s)
        return std::nullopt;
    std::optional<double> px;
    if (segment.style() && segment.style()->textIndent)
        px = parseTextIndentPx(*segment.style()->textIndent, context.fontSize);
    // Without a usable style value the indent is two ems: size 18 gives 36 px, and 15 twips to the
    // pixel make 540. A style value of 0 is a value, so it switches the indent off instead of
    // calling up the default.
    const double value = px.value_or(context.fontSize * 2);
    if (value > 0)
        return int(std::llround(value * 15));
    return std::nullopt;
}

// The indent grows with the reader's font but stays between 16 and 28 px: size 10 gives 240 twips,
// 20 gives 345 and 30 gives 420.
int calloutIndentTwips(double fontSize)
{
    return int(std::llround(std::clamp(fontSize * 1.15, 16.0, 28.0) * 15));
}

// The same rule makes a title in textSegmentXml, so the two have to change together.
bool isChapterStart(const Segment &segment)
{
    return segment.hasTag(u"TITLE"_s) || (headingBase(segment) && levelOf(segment) < 2);
}

QString textSegmentXml(const Segment &segment, const Context &context, bool pageBreakBefore)
{
    const QString exportText = segmentDocumentExportText(segment, context);
    QString raw = BookDocumentParser::plainText(segment);
    if (context.useZaze && context.zazeTransform)
        raw = context.zazeTransform(raw);
    const Qt::LayoutDirection direction = segmentDirection(segment, context);
    const bool rtl = direction == Qt::RightToLeft;
    QString alignment = segmentExportAlignment(segment, direction);
    const bool isHeadingBase = headingBase(segment);
    // The sizes are fixed. The reader's fontSize reaches only the indents of a paragraph, not its
    // letters.
    const double size = segment.hasTag(u"TITLE"_s) || segment.hasTag(u"SUBHEADING"_s) || isHeadingBase ? 16 : 12;
    const bool title = segment.hasTag(u"TITLE"_s) || (isHeadingBase && levelOf(segment) < 2);
    // title has taken the headings of a level below 2, so this leaves level 2 and deeper and
    // headings without a level.
    const bool heading = isHeadingBase && !title;
    const bool subheading = segment.hasTag(u"SUBHEADING"_s);
    const bool quote = segment.hasTag(u"QUOTE"_s);
    const bool listItem = segment.hasTag(u"LIST_DOT"_s);
    const bool term = segment.hasTag(u"TERM"_s);
    const std::optional<QString> callout
        = title || heading || subheading || quote ? std::nullopt : segmentCalloutLabel(segment);
    // A heading with no other tag has no label here. The empty string then selects the fallback
    // palette.
    const QString paletteLabel = title ? u"TITLE"_s
        : subheading                   ? u"SUBHEADING"_s
        : quote                        ? u"QUOTE"_s
                                       : callout.value_or(QString());
    const Palette palette = resolvedPaletteForLabel(paletteLabel, context.monochrome);
    const bool centredHeading = rtl && (title || heading || subheading);
    if (centredHeading)
        alignment = u"center"_s;

    const FontRole role = title || heading || centredHeading ? FontRole::heading
        : subheading                                         ? FontRole::subheading
                                                             : FontRole::body;
    const QString ascii = asciiFontForRole(role, direction);
    const QString complex = complexFontForRole(role, direction);
    const bool underlined = segment.isUnderlined();

    QString runs;
    if (callout) {
        runs = symbolRunXml(iconForLabel(*callout) + u' ', 12, palette.accent);
        runs += inlineRunsXml(raw,
            {.asciiFont = asciiFontForRole(FontRole::body, direction),
                .complexFont = complexFontForRole(FontRole::body, direction),
                .colorHex = palette.text,
                .direction = direction,
                .italic = term,
                .underline = underlined,
                .sizePt = 12,
                .monochrome = context.monochrome});
    } else if (quote) {
        // Quotes and list items are written from the cleaned exportText as a single run, so bold
        // or italic markers inside them have no effect.
        runs = symbolRunXml(u"“ "_s, 15, palette.accent);
        runs += runXml(exportText, asciiFontForRole(FontRole::quote, direction),
            complexFontForRole(FontRole::quote, direction), direction, 12, {.italic = true, .colorHex = palette.text});
    } else if (listItem) {
        runs = symbolRunXml(u"• "_s, 12, u"475569"_s);
        runs += runXml(exportText, ascii, complex, direction, 12, {.italic = term, .underline = underlined});
    } else {
        const bool strong = title || heading || subheading;
        runs = inlineRunsXml(raw,
            {.asciiFont = ascii,
                .complexFont = complex,
                .colorHex = strong ? std::optional<QString>(palette.text) : std::nullopt,
                .direction = direction,
                .bold = strong,
                .italic = term,
                .underline = underlined,
                .sizePt = size,
                .monochrome = context.monochrome});
    }

    ParagraphLook look {.alignment = alignment, .direction = direction, .sizePt = size};
    look.pageBreakBefore = pageBreakBefore;
    // With runsXml set, paragraphXml writes these runs as they are and does not read the look's
    // own text and fonts.
    look.runsXml = runs;
    const QString topRule = context.monochrome ? u"2E2E2E"_s : u"E7D8BF"_s;
    if (title || heading) {
        look.styleId = title ? u"Heading1"_s : u"Heading2"_s;
        // Border sizes are in eighths of a point: 12 is 1.5 pt and 18 is 2.25 pt.
        look.top = BorderSide {topRule, 12};
        look.bottom = BorderSide {palette.accent, 18};
        look.keepLines = look.keepNext = true;
    } else if (subheading) {
        look.styleId = u"Heading2"_s;
        look.bottom = BorderSide {context.monochrome ? u"2E2E2E"_s : u"C7EAF0"_s, 12};
        (rtl ? look.right : look.left) = BorderSide {palette.accent, 20};
        look.keepLines = true;
    } else if (quote) {
        (rtl ? look.right : look.left) = BorderSide {palette.accent, 20};
        look.leftIndent = look.rightIndent = 240;
    } else if (listItem) {
        look.leftIndent = 360;
        // The hanging part is taken off the left indent: the line with the bullet starts at 120
        // twips and the following ones at 360.
        look.hangingIndent = 240;
    } else if (callout) {
        const BorderSide dashed {palette.accent, 12, u"dashSmallGap"_s, 6};
        look.top = look.bottom = look.left = look.right = dashed;
        // The indent goes on the side where the text starts. The hanging indent is equal to it, so
        // the line with the icon starts at the margin and the lines below are set in.
        const int indent = calloutIndentTwips(context.fontSize);
        look.leftIndent = rtl ? 0 : indent;
        look.rightIndent = rtl ? indent : 0;
        look.hangingIndent = indent;
    } else {
        look.firstLineIndent = segmentFirstLineIndentTwips(segment, alignment, context);
    }
    return paragraphXml(look);
}

} // namespace DocxSegmentXml
