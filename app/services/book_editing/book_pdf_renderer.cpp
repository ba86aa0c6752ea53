/*
 * Draws a book document into PDF bytes held in memory. The blocks are first grouped into sections
 * at forced page breaks, with empty text blocks left out; then one BlockPainter draws them in
 * order through one Flow, which carries the position and turns the pages. Drawn text is cleaned,
 * turned into RichText and measured in a TextBox before anything is painted, since the height
 * decides whether a new page is needed. Lengths are in points throughout, because the writer runs
 * at 72 units per inch.
 */
#include "app/services/book_editing/book_pdf_renderer.h"

#include "app/services/book_editing/book_pdf_flow.h"
#include "app/services/book_editing/book_pdf_fonts.h"
#include "app/services/book_editing/book_pdf_table_row.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace BookPdfRenderer {
namespace {

using Type = BookDocumentBlockType;
using Role = BookPdfFonts::Role;

QColor grey(bool monochrome)
{
    return monochrome ? colorFromHex(u"1F1F1F"_s) : QColor(97, 97, 97);
}

QColor lineColour(bool monochrome)
{
    return colorFromHex(monochrome ? u"2B2B2B"_s : u"D1D5DB"_s);
}

// The colour of runs that name none, and of every run in monochrome output. Types without a case
// are black.
QColor baseColourOf(Type type)
{
    switch (type) {
    case Type::chapter:
    case Type::heading:
    case Type::subheading:
        return colorFromHex(u"0F172A"_s);
    case Type::quote:
        return colorFromHex(u"111827"_s);
    case Type::callout:
    case Type::videoLink:
    case Type::bookCard:
        return colorFromHex(u"1F2937"_s);
    default:
        return Qt::black;
    }
}

// Left means the start of the line: in a right-to-left block it becomes right, whereas right stays
// right in both directions. The result is absolute, as TextBox expects.
Qt::Alignment alignmentOf(BookDocumentAlignment alignment, Qt::LayoutDirection direction)
{
    switch (alignment) {
    case BookDocumentAlignment::left:
        return direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    case BookDocumentAlignment::right:
        return Qt::AlignRight;
    case BookDocumentAlignment::center:
        return Qt::AlignHCenter;
    case BookDocumentAlignment::justify:
        break;
    }
    return Qt::AlignJustify;
}

// Multiplies the block's font size: a chapter set at 12 points is drawn at 14.16.
double sizeFactorOf(Type type)
{
    switch (type) {
    case Type::chapter:
    case Type::subheading:
        return 1.18;
    case Type::heading:
    case Type::quote:
        return 1.08;
    default:
        return 1.0;
    }
}

// The rich text of a text block: runs as formats, the indent as EM SPACEs, marks removed.
RichText richTextOf(const BookDocumentBlock &block, const BookDocumentTextBlock &text, bool monochrome,
    std::optional<Qt::Alignment> alignment = std::nullopt)
{
    // A copy, because the indent may be put in front as a run of its own and the document must
    // stay unchanged.
    QList<BookDocumentTextRun> runs = text.runs;
    if (text.firstLineIndentPt > 0 && !runs.isEmpty()) {
        // One space is counted as 0.55 of the font size: an indent of 24 at size 12 gives 24 / 6.6
        // = 3.6, rounded to 4 spaces. A tiny indent still gets one.
        const int count = std::max(1, int(std::lround(text.firstLineIndentPt / (text.fontSizePt * 0.55))));
        runs.prepend(BookDocumentTextRun {
            QString(count, QChar(0x2003)), false, false, false, std::nullopt, runs.first().fontFamily});
    }
    const bool strongType
        = block.type == Type::chapter || block.type == Type::heading || block.type == Type::subheading;
    const double size = text.fontSizePt * sizeFactorOf(block.type);
    RichText rich;
    for (const BookDocumentTextRun &run : runs) {
        QString piece = cleanText(run.text);
        // A line separator breaks the line but stays within the paragraph, so one QTextLayout can
        // hold the whole block.
        piece.replace(u'\n', QChar::LineSeparator);
        if (piece.isEmpty())
            continue;
        QTextCharFormat format;
        format.setFont(
            BookPdfFonts::font(BookPdfFonts::roleFor(run.fontFamily, run.bold || strongType, run.italic), size));
        // Monochrome output ignores the colours of the runs.
        const QColor colour = run.colorHex && !monochrome ? colorFromHex(*run.colorHex) : baseColourOf(block.type);
        format.setForeground(colour);
        format.setFontUnderline(run.underline);
        // The range starts at the length of the text so far, so it has to be recorded before the
        // piece is appended. Lengths are taken after cleaning, which keeps the ranges aligned with
        // the text.
        rich.formats.append(QTextLayout::FormatRange {int(rich.text.size()), int(piece.size()), format});
        rich.text += piece;
    }
    rich.font = BookPdfFonts::font(Role::durAra, size);
    // Line height 1.5 at size 12 adds 6 points between lines. Values below 1 add nothing and
    // values above 3 count as 3. The unscaled size is used, also for headings.
    rich.extraSpacing = std::clamp(text.lineHeight - 1, 0.0, 2.0) * text.fontSizePt;
    // A right-to-left block without any right-to-left letter is laid out left to right, so that
    // its closing punctuation stays at the right end. Its alignment still follows the block.
    rich.direction
        = block.direction == Qt::RightToLeft && hasStrongRightToLeft(rich.text) ? Qt::RightToLeft : Qt::LeftToRight;
    rich.alignment = alignment.value_or(alignmentOf(text.alignment, block.direction));
    return rich;
}

// The single-style counterpart of richTextOf, for labels, captions, cells and bullets, with the
// same cleaning, line breaks and direction rule.
RichText plainRich(const QString &text, const QFont &font, const QColor &colour, Qt::LayoutDirection blockDirection,
    Qt::Alignment alignment)
{
    RichText rich;
    rich.text = cleanText(text);
    rich.text.replace(u'\n', QChar::LineSeparator);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(colour);
    rich.formats.append(QTextLayout::FormatRange {0, int(rich.text.size()), format});
    rich.font = font;
    rich.direction
        = blockDirection == Qt::RightToLeft && hasStrongRightToLeft(rich.text) ? Qt::RightToLeft : Qt::LeftToRight;
    rich.alignment = alignment;
    return rich;
}

// Draws one block at a time at the flow's position and moves it past the block. The flow and the
// picture map are held by reference and must outlive the painter. The leading gap comes before
// ensure in each kind of block, so after a page turn it is dropped and the block starts at the
// top.
class BlockPainter {
public:
    BlockPainter(Flow &flow, const BookPdfExportOptions &options, const QHash<QString, QByteArray> &images)
        : m_flow(flow)
        , m_mono(options.monochrome)
        , m_images(images)
        , m_pageHeight(options.pageFormat.height())
        , m_insets(options.resolvedPageInsets())
    {
    }

    // The first matching kind wins, and a block that matches none draws nothing. The explicit this
    // is needed because the local pointers hide the methods of the same names.
    void draw(const BookDocumentBlock &block)
    {
        if (block.isDivider())
            divider();
        else if (const BookDocumentTableBlock *table = block.table())
            this->table(block, *table);
        else if (const BookDocumentImageBlock *image = block.image())
            this->image(*image);
        else if (const BookDocumentTextBlock *text = block.text())
            this->text(block, *text);
    }

private:
    QPainter &painter() { return m_flow.painter(); }
    double width() const { return m_flow.area().width(); }
    double left() const { return m_flow.area().left(); }

    void divider()
    {
        // Advancing never turns the page by itself, so the position may pass the bottom; the
        // ensure that follows catches that.
        m_flow.space(10);
        m_flow.ensure(1);
        painter().fillRect(QRectF(left(), m_flow.y(), width(), 1), lineColour(m_mono));
        m_flow.space(1 + 10);
    }

    void text(const BookDocumentBlock &block, const BookDocumentTextBlock &text)
    {
        // Taken from the callout label for every type, so a chapter or subheading with a label
        // gets that label's colour too.
        const QColor accent = accentFor(text.calloutLabel, m_mono);
        switch (block.type) {
        case Type::chapter:
        case Type::heading:
            return chapterBox(block, text, accent);
        case Type::subheading:
            return subheadingBox(block, text, accent);
        case Type::quote:
            return quote(block, text);
        case Type::callout:
        case Type::videoLink:
        case Type::bookCard:
            return callout(block, text, accent);
        case Type::listItem:
            return listItem(block, text);
        default:
            break;
        }
        // The remaining types are plain paragraphs, which may break across pages between any two
        // lines.
        TextBox box(richTextOf(block, text, m_mono), width());
        m_flow.flowLines(box, left());
        m_flow.space(10);
    }

    void chapterBox(const BookDocumentBlock &block, const BookDocumentTextBlock &text, const QColor &accent)
    {
        TextBox box(richTextOf(block, text, m_mono, Qt::AlignHCenter), width() - 36);
        // Padding of 14 above the text and 16 below, then the 6-point stripe: text 20 high makes a
        // frame of 56.
        const double height = 14 + box.height() + 16 + 6;
        m_flow.space(14);
        if (!m_flow.fitsOnAPage(height)) {
            m_flow.flowLines(box, left() + 18); // taller than a page: the text runs on without its frame
            m_flow.space(14);
            return;
        }
        m_flow.ensure(height);
        const QRectF frame(left(), m_flow.y(), width(), height);
        QPainterPath rounded;
        rounded.addRoundedRect(frame, 12, 12);
        // The clip gives the stripe the frame's rounded lower corners. It must be undone by
        // restore, or later blocks would be cut off at this frame.
        painter().save();
        painter().setClipPath(rounded);
        painter().fillRect(QRectF(frame.left(), frame.bottom() - 6, frame.width(), 6), accent);
        painter().restore();
        painter().setPen(QPen(m_mono ? accent : lineColour(false), 0.8));
        painter().setBrush(Qt::NoBrush);
        painter().drawPath(rounded);
        box.draw(painter(), QPointF(left() + 18, m_flow.y() + 14));
        m_flow.space(height + 14);
    }

    void subheadingBox(const BookDocumentBlock &block, const BookDocumentTextBlock &text, const QColor &accent)
    {
        // The text has 14 points of padding on each side and the bar takes 3. With the bar on the
        // left the text starts at 17, with the bar on the right at 14.
        TextBox box(richTextOf(block, text, m_mono), width() - 28 - 3);
        const double height = 10 + box.height() + 10;
        m_flow.space(12);
        const bool rtl = block.direction == Qt::RightToLeft;
        // Asked before ensure, because a new page cannot help a box taller than the text area.
        // Such text flows on over the pages without its bar.
        if (!m_flow.fitsOnAPage(height)) {
            m_flow.flowLines(box, left() + (rtl ? 14 : 17));
            m_flow.space(12);
            return;
        }
        m_flow.ensure(height);
        const double barX = rtl ? left() + width() - 3 : left();
        painter().fillRect(QRectF(barX, m_flow.y(), 3, height), accent);
        box.draw(painter(), QPointF(left() + (rtl ? 14 : 17), m_flow.y() + 10));
        m_flow.space(height + 12);
    }

    void quote(const BookDocumentBlock &block, const BookDocumentTextBlock &text)
    {
        m_flow.space(16);
        TextBox mark(plainRich(u"\""_s, BookPdfFonts::font(Role::serifRegular, 24),
                         colorFromHex(m_mono ? u"2B2B2B"_s : u"CBD5E1"_s), block.direction,
                         block.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft),
            width());
        TextBox box(richTextOf(block, text, m_mono), width());
        // Keeps the mark on the same page as the first line of the quote; the later lines may move
        // on to the next page.
        m_flow.ensure(mark.height() + 4 + box.firstLineHeight());
        mark.draw(painter(), QPointF(left(), m_flow.y()));
        m_flow.space(mark.height() + 4);
        m_flow.flowLines(box, left());
        m_flow.space(16);
    }

    void callout(const BookDocumentBlock &block, const BookDocumentTextBlock &text, const QColor &accent)
    {
        m_flow.space(10);
        TextBox box(richTextOf(block, text, m_mono), width());
        std::optional<TextBox> label;
        // A blank label takes no room, and the callout then begins with its coloured rule.
        if (text.calloutLabel && !text.calloutLabel->trimmed().isEmpty()) {
            label.emplace(plainRich(*text.calloutLabel, BookPdfFonts::font(Role::sansMedium, 9), accent,
                              block.direction, block.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft),
                width());
        }
        // Label, gap of 4, rule of 2 and gap of 6. These must match the steps below, since the sum
        // is what keeps the head and the first line of text together on one page.
        const double head = (label ? label->height() : 0) + 4 + 2 + 6;
        m_flow.ensure(head + box.firstLineHeight());
        if (label) {
            label->draw(painter(), QPointF(left(), m_flow.y()));
            m_flow.space(label->height());
        }
        m_flow.space(4);
        painter().fillRect(QRectF(left(), m_flow.y(), width(), 2), accent);
        m_flow.space(2 + 6);
        m_flow.flowLines(box, left());
        m_flow.space(10);
    }

    void listItem(const BookDocumentBlock &block, const BookDocumentTextBlock &text)
    {
        const QColor colour = colorFromHex(m_mono ? u"1F1F1F"_s : u"374151"_s);
        TextBox bullet(plainRich(u"•"_s, BookPdfFonts::font(Role::sansMedium, text.fontSizePt), colour, Qt::LeftToRight,
                           Qt::AlignLeft),
            width());
        // The bullet's width and a gap of 6 are taken off the text's width, so wrapped lines align
        // with the first one rather than running under the bullet.
        const double bulletWidth = bullet.naturalWidth() + 6;
        TextBox box(richTextOf(block, text, m_mono), width() - bulletWidth);
        // Reserves room for the taller of bullet and first line before either is drawn. flowLines
        // then finds its first line fitting, so the two are not parted by a page break.
        m_flow.ensure(std::max(2 + bullet.height(), box.firstLineHeight()));
        const bool rtl = block.direction == Qt::RightToLeft;
        const double bulletX = rtl ? left() + width() - bullet.naturalWidth() : left();
        // Subtracting the line's own offset inside its box puts the bullet's natural text exactly
        // at bulletX.
        bullet.draw(painter(), QPointF(bulletX - bullet.lineLeft(), m_flow.y() + 2));
        // In a right-to-left block the bullet stands at the right edge, so the text starts at the
        // left edge and its narrower width leaves the gap.
        m_flow.flowLines(box, rtl ? left() : left() + bulletWidth);
        m_flow.space(8);
    }

    void table(const BookDocumentBlock &block, const BookDocumentTableBlock &table)
    {
        const bool rtl = block.direction == Qt::RightToLeft;
        const Qt::Alignment align = rtl ? Qt::AlignRight : Qt::AlignLeft;
        // The column count is read from the first row below, so a table without rows has to leave
        // here.
        if (table.rows.isEmpty())
            return;
        m_flow.space(10);
        if (table.caption && !table.caption->isEmpty()) {
            TextBox caption(plainRich(*table.caption, BookPdfFonts::font(Role::serifItalic, 10), grey(m_mono),
                                block.direction, align),
                width());
            // Asks for 30 points beyond the caption, so that it is not left at the foot of a page
            // without room for the start of the table.
            m_flow.ensure(caption.height() + 6 + 30);
            caption.draw(painter(), QPointF(left(), m_flow.y()));
            m_flow.space(caption.height() + 6);
        }
        const QColor headColour = colorFromHex(m_mono ? u"111111"_s : u"0F172A"_s);
        const QColor bodyColour = colorFromHex(m_mono ? u"111111"_s : u"111827"_s);
        const QFont headFont = BookPdfFonts::font(Role::sansMedium, 10);
        const QFont bodyFont = BookPdfFonts::font(Role::durAra, 9.5, false);
        // The first row sets the number of columns: extra cells in later rows are not drawn, and
        // missing ones are drawn empty.
        const qsizetype columns = table.rows.first().size();
        // Columns take their widest content, then share the text width in that proportion.
        QList<double> natural(columns, 24);
        for (qsizetype r = 0; r < table.rows.size(); ++r) {
            for (qsizetype c = 0; c < columns && c < table.rows.at(r).size(); ++c) {
                // At this width a cell breaks only at its own line breaks, so naturalWidth gives
                // its full unwrapped width. The colour has no effect on measuring.
                TextBox cell(
                    plainRich(table.rows.at(r).at(c), r == 0 ? headFont : bodyFont, Qt::black, block.direction, align),
                    100000);
                // The 16 points are added to the text's width, so a column whose widest cell
                // measures 84 asks for 100.
                natural[c] = std::max(natural[c], cell.naturalWidth() + 16);
            }
        }
        double total = 0;
        for (double value : natural)
            total += value;
        QList<double> widths;
        // Natural widths of 100 and 300 in a text area 450 wide become 112.5 and 337.5. The
        // starting value of 24 keeps the total above zero, so the division is defined.
        for (double value : natural)
            widths.append(value / total * width());
        const QPen border(lineColour(m_mono), 0.7);
        // Row 0 is the heading row and takes the heading font and colour; the measuring pass above
        // has to choose fonts in the same way, or the widths would not suit the text.
        for (qsizetype r = 0; r < table.rows.size(); ++r) {
            QList<TextBox> cells;
            for (qsizetype c = 0; c < columns; ++c) {
                const QString value = c < table.rows.at(r).size() ? table.rows.at(r).at(c) : QString();
                cells.append(TextBox(plainRich(value, r == 0 ? headFont : bodyFont, r == 0 ? headColour : bodyColour,
                                         block.direction, align),
                    std::max(1.0, widths.at(c) - 2 * BookPdfTableRow::kCellPadding)));
            }
            BookPdfTableRow::draw(m_flow, cells, widths, rtl, border);
        }
        m_flow.space(10);
    }

    void image(const BookDocumentImageBlock &block)
    {
        QImage picture;
        const auto found = m_images.constFind(block.url);
        if (found != m_images.constEnd())
            picture.loadFromData(found.value());
        // Reached both when no bytes were loaded for the URL and when the bytes do not decode.
        if (picture.isNull())
            return missingImage(block);
        const double maxWidth = width();
        // A picture may take 42 percent of the height between the margins, less 28 points: on a
        // page 842 high with margins of 28.35, about 318.
        const double maxHeight = (m_pageHeight - m_insets.top() - m_insets.bottom() - 28) * 0.42;
        QSizeF box(maxWidth, maxHeight);
        const double w = block.width.value_or(0);
        const double h = block.height.value_or(0);
        if (w > 0 && h > 0) {
            // The declared size sets only the proportions: 800 by 400 in a space of 450 by 318
            // scales by 0.5625 to 450 by 225. Small pictures are enlarged in the same way.
            const double scale = std::min(maxWidth / w, maxHeight / h);
            // An extreme declared size can give an infinite or zero scale; the box then stays at
            // its largest size.
            if (std::isfinite(scale) && scale > 0)
                box = QSizeF(w * scale, h * scale);
        }
        // The pixels keep their own proportions inside the box. Where these differ from the
        // declared ones, the picture is centred and the rest of the box stays blank.
        const QSizeF fitted = QSizeF(picture.size()).scaled(box, Qt::KeepAspectRatio);
        m_flow.space(12);
        m_flow.ensure(box.height());
        const QRectF target(left() + (maxWidth - fitted.width()) / 2, m_flow.y() + (box.height() - fitted.height()) / 2,
            fitted.width(), fitted.height());
        painter().drawImage(target, picture);
        m_flow.space(box.height() + 12);
    }

    // The message includes the URL, which wraps within 12 points of padding on each side, and the
    // frame grows with the number of lines.
    void missingImage(const BookDocumentImageBlock &block)
    {
        TextBox box(plainRich(u"Сурет табылмады: "_s + block.url, BookPdfFonts::font(Role::durAra, 10), grey(m_mono),
                        Qt::LeftToRight, Qt::AlignLeft),
            width() - 24);
        const double height = box.height() + 24;
        m_flow.space(12);
        m_flow.ensure(height);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(left(), m_flow.y(), width(), height), 10, 10);
        // A drawing method sets its own pen and brush before stroking a path, since those of an
        // earlier block stay on the shared painter.
        painter().setPen(QPen(lineColour(m_mono), 1));
        painter().setBrush(Qt::NoBrush);
        painter().drawPath(rounded);
        box.draw(painter(), QPointF(left() + 12, m_flow.y() + 12));
        m_flow.space(height + 12);
    }

    Flow &m_flow;
    bool m_mono;
    const QHash<QString, QByteArray> &m_images;
    double m_pageHeight;
    QMarginsF m_insets;
};

// The document's title, author and description as XMP: the writer's information entries hold only the title.
QByteArray xmpOf(const BookDocumentMetadata &metadata)
{
    // XMP keeps the title and description as language alternatives, with x-default as the general
    // entry. Escaping stops characters such as & or < in the text from breaking the XML.
    const auto alt = [](const QString &text) {
        return u"<rdf:Alt><rdf:li xml:lang=\"x-default\">"_s + text.toHtmlEscaped() + u"</rdf:li></rdf:Alt>"_s;
    };
    QString xmp
        = u"<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
          "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"_s;
    xmp += u"<dc:title>"_s + alt(metadata.title) + u"</dc:title>"_s;
    // The author goes into an ordered list, as XMP defines dc:creator. Author and description are
    // left out when empty, while the title is written in any case.
    if (metadata.author && !metadata.author->isEmpty())
        xmp += u"<dc:creator><rdf:Seq><rdf:li>"_s + metadata.author->toHtmlEscaped()
            + u"</rdf:li></rdf:Seq></dc:creator>"_s;
    if (metadata.description && !metadata.description->isEmpty())
        xmp += u"<dc:description>"_s + alt(*metadata.description) + u"</dc:description>"_s;
    xmp += u"</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>"_s;
    return xmp.toUtf8();
}

// A text block without runs, or with runs of nothing but removed marks, counts as empty; one
// holding only spaces does not. Blocks without a text part are kept.
bool rendersNothing(const BookDocumentBlock &block)
{
    const BookDocumentTextBlock *text = block.text();
    if (!text)
        return false;
    return std::all_of(text->runs.begin(), text->runs.end(),
        [](const BookDocumentTextRun &run) { return cleanText(run.text).isEmpty(); });
}

} // namespace

QByteArray render(const BookDocument &document, const BookPdfExportOptions &options,
    const QHash<QString, QByteArray> &images, const std::function<void(int)> &onBlock)
{
    // The sections hold pointers into document.blocks, so the document must stay unchanged until
    // drawing ends.
    QList<QList<const BookDocumentBlock *>> sections;
    int begun = 0;
    for (const BookDocumentBlock &block : document.blocks) {
        // A break opens a section only if the current one has content, so repeated breaks leave no
        // blank pages and a break on the first block does nothing extra.
        if (sections.isEmpty() || (block.pageBreakBefore && !sections.last().isEmpty()))
            sections.append(QList<const BookDocumentBlock *> {});
        // Left-out blocks are counted too, so the count ends at the number of blocks in the
        // document. The calls come during grouping, before drawing starts.
        if (onBlock)
            onBlock(++begun);
        // The check follows the section step on purpose: an empty block is not drawn, but its page
        // break still takes effect for the next block.
        if (!rendersNothing(block))
            sections.last().append(&block);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, which lets sizes and margins be used
        // without conversion.
        writer.setResolution(72);
        // ExactMatch keeps the given size instead of replacing it with a standard size close to
        // it.
        writer.setPageSize(QPageSize(options.pageFormat, QPageSize::Point, QString(), QPageSize::ExactMatch));
        // With no writer margins the painter's origin is the corner of the sheet; the margins are
        // applied once, through the area given to Flow.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setTitle(document.metadata.title);
        writer.setCreator(u"Zelmora"_s);
        writer.setDocumentXmpMetadata(xmpOf(document.metadata));
        // Starting the painter opens the first page, so newPage is called only from the second
        // drawn section on. Title and metadata are set before this point.
        QPainter painter(&writer);
        const QMarginsF insets = options.resolvedPageInsets();
        const QRectF area = QRectF(QPointF(0, 0), options.pageFormat).marginsRemoved(insets);
        Flow flow(writer, painter, area, options.pageFormat.height(), BookPdfFonts::font(Role::sansRegular, 10),
            grey(options.monochrome));
        BlockPainter blocks(flow, options, images);
        bool first = true;
        for (const QList<const BookDocumentBlock *> &section : sections) {
            // The last section stays empty when only empty blocks follow a break; skipping it
            // avoids a blank final page.
            if (section.isEmpty())
                continue;
            if (!first)
                flow.newPage();
            first = false;
            for (const BookDocumentBlock *block : section)
                blocks.draw(*block);
        }
        // Needs the painter still active, so it comes before end. A document without drawable
        // blocks gives a single page with its number.
        flow.finish();
        // Ending the painter completes the PDF in the buffer, and the scope then destroys painter
        // and writer before the bytes are returned.
        painter.end();
    }
    return bytes;
}

// Six digits get an opaque alpha in front: "#F57C00" is read as FFF57C00. Eight digits are read as
// alpha, red, green, blue. Text that is not hexadecimal, is empty or is longer gives black.
QColor colorFromHex(const QString &text)
{
    QString digits = text;
    digits.remove(u'#');
    digits = digits.trimmed();
    if (digits.size() == 6)
        digits.prepend(u"FF"_s);
    bool ok = false;
    const uint argb = digits.toUInt(&ok, 16);
    return ok && !digits.isEmpty() && digits.size() <= 8 ? QColor::fromRgba(argb) : QColor(Qt::black);
}

// The whole label must match a name, in any letter case: "tip" gives 2E7D32, while "tips" falls
// through to the default 1E88E5, as does a missing label.
QColor accentFor(const std::optional<QString> &label, bool monochrome)
{
    if (monochrome)
        return colorFromHex(u"1F1F1F"_s);
    const QString name = label.value_or(QString()).toUpper();
    // The names have to be in capitals, because the label is converted to capitals before the
    // comparison.
    static const QList<std::pair<QStringList, QString>> palette {
        {{u"WARNING"_s, u"CAUTION"_s}, u"F57C00"_s},
        {{u"IMPORTANT"_s}, u"F9A825"_s},
        {{u"TIP"_s, u"SUCCESS"_s}, u"2E7D32"_s},
        {{u"DEFINITION"_s}, u"6366F1"_s},
        {{u"EXAMPLE"_s, u"SUBHEADING"_s}, u"06B6D4"_s},
        {{u"FACT"_s}, u"F59E0B"_s},
        {{u"FAQ"_s}, u"334155"_s},
        {{u"MOTIVATION"_s, u"TASK"_s}, u"22C55E"_s},
        {{u"CONCLUSION"_s}, u"1F2A50"_s},
        {{u"QUOTE"_s}, u"2DD4BF"_s},
        {{u"ERROR"_s, u"DANGER"_s}, u"C62828"_s},
    };
    for (const auto &[names, hex] : palette) {
        if (names.contains(name))
            return colorFromHex(hex);
    }
    return colorFromHex(u"1E88E5"_s);
}

// Removes direction marks, embeddings and isolates, zero-width spaces and joiners, and the byte
// order mark, so direction comes only from the layout's setting and the letters. The dropped
// characters are single UTF-16 units, so surrogate pairs pass through intact.
QString cleanText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool dropped = u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E)
            || (u >= 0x2066 && u <= 0x2069) || u == 0x200B || u == 0x200C || u == 0x200D || u == 0xFEFF;
        if (!dropped)
            out.append(c);
    }
    return out;
}

// One character in the Hebrew and Arabic ranges is enough. The text is first converted to whole
// code points, since those from 0x1EE00 on take two UTF-16 units and could not be compared unit by
// unit.
bool hasStrongRightToLeft(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)
            || (c >= 0x1EE00 && c <= 0x1EEFF))
            return true;
    }
    return false;
}

} // namespace BookPdfRenderer
