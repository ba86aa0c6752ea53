/*
 * Lays out rows of text in a grid layout and paints the row fills and cell lines itself. Each cell
 * is a padded frame widget holding a text widget; the layout places the frames, and painting reads
 * their geometry back, so fills and lines follow whatever the layout decided. The text and frame
 * lists are filled together and share the same row and column indexes.
 */
#include "app/widgets/segments/table_grid.h"

#include "app/widgets/zaze_text/zaze_text.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Serves as outer margin, as spacing and as the width of the painted ring. The three must agree,
// or the lines would no longer fill the gaps exactly.
constexpr int kGridLine = 1;
} // namespace

TableGrid::TableGrid(const QList<QStringList> &rows, TableGridStyle style, QWidget *parent)
    : QWidget(parent)
    , m_style(std::move(style))
    , m_grid(new QGridLayout(this))
{
    setObjectName(u"table-grid"_s);
    // A fixed policy holds the grid at its size hint in a layout, so it neither stretches nor
    // wraps to the host.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The lines lie in the gaps between the cells and around them.
    m_grid->setContentsMargins(kGridLine, kGridLine, kGridLine, kGridLine);
    m_grid->setSpacing(kGridLine);
    const int padding = m_style.cellPadding;
    for (int r = 0; r < rows.size(); ++r) {
        QList<ZazeText *> cellRow;
        QList<QWidget *> frameRow;
        for (int c = 0; c < rows[r].size(); ++c) {
            auto *frame = new QWidget;
            auto *column = new QVBoxLayout(frame);
            column->setContentsMargins(padding, padding, padding, padding);
            auto *text = new ZazeText(rows[r][c], r == 0 ? m_style.headerStyle : m_style.bodyStyle);
            text->setObjectName(u"table-cell"_s);
            text->setMaximumWidth(m_style.maxTextWidth);
            column->addWidget(text, 0, m_style.centreCellsVertically ? Qt::AlignVCenter : Qt::AlignTop);
            // A row shorter than the others adds no frames for its missing cells, so those places
            // get neither fill nor lines.
            m_grid->addWidget(frame, r, c);
            cellRow += text;
            frameRow += frame;
        }
        m_cells += cellRow;
        m_frames += frameRow;
    }
}

int TableGrid::columnCount() const
{
    // Counts the header row's cells; a later row may hold more or fewer.
    return m_cells.isEmpty() ? 0 : int(m_cells.front().size());
}

ZazeText *TableGrid::cell(int row, int column) const
{
    // The column is checked against its own row, so a gap in a short row gives null too.
    if (row < 0 || row >= m_cells.size() || column < 0 || column >= m_cells[row].size())
        return nullptr;
    return m_cells[row][column];
}

std::optional<QColor> TableGrid::rowFill(int row) const
{
    if (row == 0)
        return m_style.headerFill;
    // Row 1 gives 0 % 2 = 0 and is filled, row 2 gives 1 and is not, row 3 is filled again.
    if ((row - 1) % 2 == 0)
        return m_style.evenBodyFill;
    return std::nullopt;
}

QSize TableGrid::sizeHint() const
{
    // Wrapped cells are taller than unwrapped ones: the height is the one the columns' widths give.
    const QSize natural = m_grid->sizeHint();
    return {
        natural.width(), m_grid->hasHeightForWidth() ? m_grid->totalHeightForWidth(natural.width()) : natural.height()};
}

void TableGrid::paintEvent(QPaintEvent *)
{
    if (m_frames.isEmpty())
        return;
    QPainter painter(this);
    // Fills go first and cover the cells alone, so the lines lie on the bare gaps.
    for (int r = 0; r < m_frames.size(); ++r) {
        if (const std::optional<QColor> fill = rowFill(r)) {
            for (const QWidget *frame : m_frames[r])
                painter.fillRect(frame->geometry(), *fill);
        }
    }
    // The frame of every cell, joined into one region so that no pixel of a translucent line is painted twice.
    QRegion lines;
    for (const QList<QWidget *> &row : m_frames) {
        for (const QWidget *frame : row) {
            const QRect cell = frame->geometry();
            const QRect outer = cell.adjusted(-kGridLine, -kGridLine, kGridLine, kGridLine);
            // A 50 by 20 cell at (1, 1) has an outer rectangle of 52 by 22 at (0, 0); cutting out
            // the cell leaves a ring one pixel wide. Neighbouring rings overlap in their shared
            // gap, which the region union counts once.
            lines += QRegion(outer).subtracted(QRegion(cell));
        }
    }
    QPainterPath path;
    path.addRegion(lines);
    painter.fillPath(path, m_style.lineColor);
}
