/*
 * Builds the WordprocessingML for the blocks of a Word export that are not ordinary text:
 * dividers, tables, pictures, empty paragraphs and page breaks. Each function returns a finished
 * fragment and keeps no state. Most of them fill a ParagraphLook and let paragraphXml write it,
 * while the table frame and the picture are written out here. The fragments use the w and r
 * prefixes without declaring them, so the document that takes them in must do so.
 */
#include "app/models/book_editing/docx_block_xml.h"

#include "app/models/book_editing/docx_inline_markup.h"
#include "app/models/book_editing/docx_xml.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace DocxBlockXml {

using DocxInlineMarkup::sanitizePlainText;
using DocxXml::asciiFontForRole;
using DocxXml::attributeValue;
using DocxXml::BorderSide;
using DocxXml::complexFontForRole;
using DocxXml::FontRole;
using DocxXml::ParagraphLook;
using DocxXml::paragraphXml;
using DocxXml::symbolRunXml;

namespace {

// Rounds to a whole number, since these attributes take no fractions. It converts nothing: the
// picture code passes EMU and gets EMU back.
QString twips(double value)
{
    return QString::number(qint64(std::llround(value)));
}

} // namespace

QString dividerParagraphXml(bool monochrome)
{
    const QString outer = monochrome ? u"2E2E2E"_s : u"94A3B8"_s;
    const QString inner = monochrome ? u"111111"_s : u"C28C4A"_s;
    ParagraphLook look {.alignment = u"center"_s, .direction = Qt::LeftToRight, .sizePt = 9};
    look.spacingBefore = 220;
    look.spacingAfter = 180;
    look.bottom = BorderSide {monochrome ? u"2E2E2E"_s : u"D1D5DB"_s, 10};
    // Three runs, because the middle symbol is larger and has its own colour. The spaces belong to
    // the outer runs.
    look.runsXml = symbolRunXml(u"◇ "_s, 9, outer) + symbolRunXml(u"◆"_s, 10, inner) + symbolRunXml(u" ◇"_s, 9, outer);
    return paragraphXml(look);
}

QString tableXml(int contentWidth, Qt::LayoutDirection direction, bool monochrome, const QList<QStringList> &rows)
{
    qsizetype columns = 0;
    for (const QStringList &row : rows)
        columns = std::max(columns, row.size());
    // A table needs at least one column, so input without cells becomes an empty paragraph and the
    // caller still gets a valid block.
    if (rows.isEmpty() || columns == 0)
        return emptyParagraph();
    // Column widths are equal and in twips, with a floor of 720, or half an inch: 9000 over 4
    // columns gives 2250, but over 20 it gives 720 instead of 450.
    const int width = std::max(720, int(contentWidth / columns));
    // A width of 5000 in pct units, fiftieths of a percent, means the full text width.
    QString out = u"<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders>"_s;
    // The schema fixes the order of the borders: top, left, bottom, right, then the inner ones.
    for (const char16_t *side : {u"top", u"left", u"bottom", u"right"})
        out += u"<w:%1 w:val=\"single\" w:sz=\"6\" w:space=\"0\" w:color=\"BFBFBF\"/>"_s.arg(QString::fromUtf16(side));
    out += u"<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"D9D9D9\"/>"_s
           u"<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"D9D9D9\"/></w:tblBorders></w:tblPr>"_s;
    out += u"<w:tblGrid>"_s;
    for (qsizetype c = 0; c < columns; ++c)
        out += u"<w:gridCol w:w=\"%1\"/>"_s.arg(width);
    out += u"</w:tblGrid>"_s;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const bool header = r == 0;
        out += u"<w:tr>"_s;
        // Runs to the widest row, not to this row's own length, so that each row fills the grid;
        // missing cells come out empty.
        for (qsizetype c = 0; c < columns; ++c) {
            out += u"<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/>"_s.arg(width);
            if (header && !monochrome)
                out += u"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F5EFE2\"/>"_s;
            out += u"</w:tcPr>"_s;
            const QString cell = c < rows.at(r).size() ? sanitizePlainText(rows.at(r).at(c)).trimmed() : QString();
            const FontRole role = header ? FontRole::heading : FontRole::body;
            ParagraphLook look {.alignment = direction == Qt::RightToLeft ? u"right"_s : u"left"_s,
                .direction = direction,
                .sizePt = 12,
                .text = cell};
            look.format.bold = header;
            if (header)
                look.format.colorHex = monochrome ? u"111111"_s : u"6B4F08"_s;
            look.asciiFont = asciiFontForRole(role, direction);
            look.complexFont = complexFontForRole(role, direction);
            look.keepLines = true;
            // Written for empty cells too, because Word requires a paragraph in every table cell.
            out += paragraphXml(look);
            out += u"</w:tc>"_s;
        }
        out += u"</w:tr>"_s;
    }
    out += u"</w:tbl>"_s;
    return out;
}

// Scales the picture down to fit both limits, keeps its proportions and never enlarges it. The
// pixel size is taken at 96 dpi, which makes 9525 EMU per pixel; the limits are in twips of 635
// EMU each. The pictureId goes into the drawing's id, so it should differ for each picture in the
// document.
QString imageParagraphXml(
    int widthPx, int heightPx, int pictureId, int largestHeight, int contentWidth, const QString &relationshipId)
{
    double cx = double(widthPx) * 9525;
    double cy = double(heightPx) * 9525;
    const double maxWidth = double(contentWidth) * 635;
    const double maxHeight = double(largestHeight) * 635;
    // 1200 x 800 px in a width of 9000 twips: cx 11430000 is halved to 5715000 and cy falls to
    // 3810000. The height has to be computed first, as it needs the old cx.
    if (cx > maxWidth && cx > 0) {
        cy = cy * maxWidth / cx;
        cx = maxWidth;
    }
    // Uses the size left by the width step and can only shrink it, so the width limit still holds.
    // With a largest height of 4000 twips, 5715000 x 3810000 becomes 3810000 x 2540000.
    if (cy > maxHeight && cy > 0) {
        cx = cx * maxHeight / cy;
        cy = maxHeight;
    }
    const QString w = twips(cx);
    const QString h = twips(cy);
    const QString name = u"Image %1"_s.arg(pictureId);
    // The explicit 0 turns off a page break that a style might bring in, and keepNext holds the
    // picture on the same page as the paragraph after it.
    QString out = u"<w:p><w:pPr><w:keepNext/><w:keepLines/><w:pageBreakBefore w:val=\"0\"/>"_s
                  u"<w:spacing w:before=\"120\" w:after=\"120\"/><w:jc w:val=\"center\"/></w:pPr><w:r><w:drawing>"_s;
    out += u"<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "_s
           u"xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "_s
           u"xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "_s
           u"xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"_s;
    out += u"<wp:extent cx=\"%1\" cy=\"%2\"/>"_s.arg(w, h);
    out += u"<wp:docPr id=\"%1\" name=\"%2\"/>"_s.arg(pictureId).arg(name);
    out += u"<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"_s;
    out += u"<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"_s;
    out += u"<pic:nvPicPr><pic:cNvPr id=\"%1\" name=\"%2\"/><pic:cNvPicPr/></pic:nvPicPr>"_s.arg(pictureId).arg(name);
    out += u"<pic:blipFill><a:blip r:embed=\"%1\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"_s.arg(
        attributeValue(relationshipId));
    out += u"<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"_s.arg(w, h);
    out += u"<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"_s;
    out += u"</wp:inline></w:drawing></w:r></w:p>"_s;
    return out;
}

QString emptyParagraph()
{
    return u"<w:p/>"_s;
}

// The break is a property of the paragraph, not a break character in a run. A size of 1 pt keeps
// the empty line at the top of the new page from taking visible room.
QString pageBreakParagraph()
{
    ParagraphLook look {.alignment = u"left"_s, .direction = Qt::LeftToRight, .sizePt = 1};
    look.pageBreakBefore = true;
    return paragraphXml(look);
}

} // namespace DocxBlockXml
