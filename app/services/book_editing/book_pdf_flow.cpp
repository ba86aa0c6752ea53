/*
 * Breaks styled text into measured lines and places them down the pages of a PDF. A TextBox does
 * its layout once, in the constructor, and is then measured and drawn from that result. Flow holds
 * the vertical position that its callers share: they ask for room with ensure, draw at y and
 * advance with space. Each page's number is drawn when the page is left, so finish has to be
 * called after the last block to number the last page.
 */
#include "app/services/book_editing/book_pdf_flow.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTextLine>
#include <algorithm>

TextBox::TextBox(const RichText &rich, double width)
    : m_layout(std::make_shared<QTextLayout>(rich.text, rich.font))
    , m_extra(rich.extraSpacing)
{
    // Without AlignAbsolute Qt mirrors left and right in right-to-left text, and a left alignment
    // would end up on the right.
    QTextOption option(rich.alignment | Qt::AlignAbsolute);
    option.setTextDirection(rich.direction);
    // A word longer than the line, such as a URL, is broken inside rather than running past the
    // edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setFormats(rich.formats);
    m_layout->setCacheEnabled(true);
    m_layout->beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        // A zero or negative width, possible when padding exceeds the column, still gives a line
        // to lay text on.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height() + m_extra;
    }
    m_layout->endLayout();
    // The spacing after the last line is taken off again: two lines of 12 with 3 extra make 27,
    // not 30.
    m_height = m_layout->lineCount() > 0 ? y - m_extra : 0;
}

double TextBox::firstLineHeight() const
{
    return m_layout->lineCount() > 0 ? m_layout->lineAt(0).height() : 0;
}

double TextBox::naturalWidth() const
{
    double widest = 0;
    for (int i = 0; i < m_layout->lineCount(); ++i)
        widest = std::max(widest, m_layout->lineAt(i).naturalTextWidth());
    return widest;
}

double TextBox::lineLeft() const
{
    return m_layout->lineCount() > 0 ? m_layout->lineAt(0).naturalTextRect().left() : 0;
}

int TextBox::lineCount() const
{
    return m_layout->lineCount();
}

// The index must be below lineCount. The top includes the extra spacing of the lines above.
std::pair<double, double> TextBox::lineBand(int index) const
{
    const QTextLine line = m_layout->lineAt(index);
    return {line.y(), line.height()};
}

void TextBox::draw(QPainter &painter, QPointF topLeft) const
{
    m_layout->draw(&painter, topLeft);
}

void TextBox::drawLine(QPainter &painter, int index, QPointF boxTopLeft) const
{
    // One line alone: a clipped draw of the layout would repeat the line above the clip.
    m_layout->lineAt(index).draw(&painter, boxTopLeft);
}

Flow::Flow(QPdfWriter &writer, QPainter &painter, QRectF area, double pageHeight, QFont footerFont, QColor footerColour)
    : m_writer(writer)
    , m_painter(painter)
    , m_area(area)
    , m_footerFont(std::move(footerFont))
    , m_footerColour(footerColour)
    , m_y(area.top())
{
    RichText digits;
    digits.text = QStringLiteral("0123456789");
    digits.font = m_footerFont;
    const double footerHeight = TextBox(digits, m_area.width()).height();
    // On a page 842 points high with a number 14 high, the text may reach 842 - 4 - 14 - 6 = 818.
    const double lowestBottom = pageHeight - kFooterInset - footerHeight - kFooterGap;
    // At least one point of height remains, so the area never turns upside down under large
    // margins.
    if (m_area.bottom() > lowestBottom)
        m_area.setBottom(std::max(m_area.top() + 1, lowestBottom));
}

void Flow::ensure(double height)
{
    // The second condition stops a block taller than the page from leaving blank pages behind: at
    // the top of a page it is drawn where it is. The 0.01 absorbs rounding.
    if (m_y + height > m_area.bottom() && m_y > m_area.top() + 0.01)
        newPage();
}

void Flow::flowLines(const TextBox &box, double x)
{
    for (int i = 0; i < box.lineCount(); ++i) {
        const auto [top, height] = box.lineBand(i);
        ensure(height);
        // A line draws at its own offset inside the layout; subtracting its top makes it land
        // exactly at the current position, also after a page break.
        box.drawLine(m_painter, i, QPointF(x, m_y - top));
        m_y += height;
        // For lines at 0 and 15 with height 12 this adds 3. If the next line then needs a new
        // page, the gap vanishes because the position is reset.
        if (i + 1 < box.lineCount())
            m_y += box.lineBand(i + 1).first - top - height; // the line spacing
    }
}

void Flow::newPage()
{
    // The number must be drawn before the writer moves on, while the painter still draws on the
    // old page and m_page still holds its number.
    drawFooter();
    m_writer.newPage();
    ++m_page;
    m_y = m_area.top();
}

void Flow::finish()
{
    drawFooter();
}

void Flow::drawFooter()
{
    RichText number;
    number.text = QString::number(m_page);
    QTextCharFormat format;
    format.setFont(m_footerFont);
    format.setForeground(m_footerColour);
    number.formats.append(QTextLayout::FormatRange {0, int(number.text.size()), format});
    number.font = m_footerFont;
    number.alignment = Qt::AlignHCenter;
    TextBox(number, m_area.width()).draw(m_painter, QPointF(m_area.left(), m_area.bottom() + kFooterGap));
}
