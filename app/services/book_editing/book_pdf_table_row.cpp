/*
 * Draws a table row from cells already laid out as text boxes, in one of two ways chosen by
 * height. draw() takes the tallest cell plus its padding and, when that fits on a page, paints a
 * single band of rectangles; otherwise drawSplit() paints band after band, remembering for each
 * cell the next line due. Both paint at the flow's current place and only then advance it by the
 * height used, so the flow carries the position from one row to the next.
 */
#include "app/services/book_editing/book_pdf_table_row.h"

#include <QPainter>
#include <algorithm>

namespace BookPdfTableRow {

namespace {

// The cells' rectangles of one band of the row, `height` tall at the flow's place.
QList<QRectF> bandRects(const Flow &flow, const QList<double> &widths, bool rightToLeft, double height)
{
    // Widths come in reading order, so a right-to-left row grows from the right edge: in an area
    // from 0 to 500, widths 100 and 50 begin at 400 and 350, not at 0 and 100.
    QList<QRectF> rects;
    double x = rightToLeft ? flow.area().right() : flow.area().left();
    for (const double width : widths) {
        if (rightToLeft)
            x -= width;
        rects.append(QRectF(x, flow.y(), width, height));
        if (!rightToLeft)
            x += width;
    }
    return rects;
}

void drawBorders(QPainter &painter, const QList<QRectF> &rects, const QPen &border)
{
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    for (const QRectF &rect : rects)
        painter.drawRect(rect);
}

// The height lines [from, to) of the box take, from the first one's top to the last one's bottom.
double linesHeight(const TextBox &box, int from, int to)
{
    if (to <= from)
        return 0;
    // Measuring from edge to edge counts the gaps between lines: two lines with tops 0 and 20,
    // each 15 high, take 35 together.
    const auto [firstTop, firstHeight] = box.lineBand(from);
    const auto [lastTop, lastHeight] = box.lineBand(to - 1);
    static_cast<void>(firstHeight);
    return lastTop + lastHeight - firstTop;
}

void drawSplit(
    Flow &flow, const QList<TextBox> &cells, const QList<double> &widths, bool rightToLeft, const QPen &border)
{
    // Each cell advances on its own, so a band may hold five lines of one cell and two of its
    // neighbour; a finished cell still gets its empty bordered rectangle.
    QList<int> next(cells.size(), 0);
    const auto linesLeft = [&] {
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (next[c] < cells[c].lineCount())
                return true;
        }
        return false;
    };
    while (linesLeft()) {
        // A band holds at least one line of some cell: a page too full for that starts the band on the next one.
        const auto anyFits = [&] {
            const double room = flow.area().bottom() - flow.y() - 2 * kCellPadding;
            for (qsizetype c = 0; c < cells.size(); ++c) {
                if (next[c] < cells[c].lineCount() && linesHeight(cells[c], next[c], next[c] + 1) <= room)
                    return true;
            }
            return false;
        };
        // At the top of a page a new one would offer no more room, so the band stays there and
        // takes a line regardless; the 0.01 absorbs rounding.
        if (!anyFits() && flow.y() > flow.area().top() + 0.01)
            flow.newPage();
        const double room = flow.area().bottom() - flow.y() - 2 * kCellPadding;
        const bool pageTop = flow.y() <= flow.area().top() + 0.01;
        QList<std::pair<int, int>> ranges;
        double content = 0;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const int from = next[c];
            int to = from;
            while (to < cells[c].lineCount() && linesHeight(cells[c], from, to + 1) <= room)
                ++to;
            if (to == from && pageTop && from < cells[c].lineCount())
                ++to; // one line taller than a whole page: drawn, clipped by the page, rather than never
            ranges.append({from, to});
            content = std::max(content, linesHeight(cells[c], from, to));
        }
        const QList<QRectF> rects = bandRects(flow, widths, rightToLeft, content + 2 * kCellPadding);
        drawBorders(flow.painter(), rects, border);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const auto [from, to] = ranges[c];
            // Lines keep their place within the whole box, so the origin is raised by the first
            // line's top: for a top of 60 in a band at 100, it is 100 + 8 - 60 = 48, and the line
            // lands at 108.
            const double top = from < to ? cells[c].lineBand(from).first : 0;
            for (int line = from; line < to; ++line) {
                cells[c].drawLine(
                    flow.painter(), line, QPointF(rects[c].left() + kCellPadding, rects[c].top() + kCellPadding - top));
            }
            next[c] = to;
        }
        flow.space(content + 2 * kCellPadding);
        if (linesLeft())
            flow.newPage();
    }
}

} // namespace

void draw(Flow &flow, const QList<TextBox> &cells, const QList<double> &widths, bool rightToLeft, const QPen &border)
{
    double rowHeight = 0;
    for (const TextBox &cell : cells)
        rowHeight = std::max(rowHeight, cell.height() + 2 * kCellPadding);
    if (!flow.fitsOnAPage(rowHeight)) {
        drawSplit(flow, cells, widths, rightToLeft, border);
        return;
    }
    // Must come before bandRects(), which reads the flow's place. The widths must be at least as
    // many as the cells, since rectangles are looked up by cell index.
    flow.ensure(rowHeight);
    const QList<QRectF> rects = bandRects(flow, widths, rightToLeft, rowHeight);
    drawBorders(flow.painter(), rects, border);
    for (qsizetype c = 0; c < cells.size(); ++c) {
        const double top = rects[c].top() + (rowHeight - cells[c].height()) / 2;
        cells[c].draw(flow.painter(), QPointF(rects[c].left() + kCellPadding, top));
    }
    flow.space(rowHeight);
}

} // namespace BookPdfTableRow
