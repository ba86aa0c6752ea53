#pragma once

#include "app/services/book_editing/book_pdf_flow.h"

#include <QList>
#include <QPen>

// One row of a PDF table on the flow: the cells side by side in their columns (right to left for a right-to-left
// table), each with 8 points of inner spacing and its border. A row that fits on a page is kept whole and its cells
// centred vertically; a taller one is split between pages at line boundaries, so no line is cut or lost.
namespace BookPdfTableRow {

constexpr double kCellPadding = 8;

void draw(Flow &flow, const QList<TextBox> &cells, const QList<double> &widths, bool rightToLeft, const QPen &border);

} // namespace BookPdfTableRow
