#pragma once

#include "app/theme/text_style.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

class QGridLayout;
class ZazeText;

// How a table grid looks: the text styles of the header row (the first) and the body rows, the colour of the
// 1-pixel lines around every cell, the cell padding, the row fills, and the widest a cell's text may be before
// it wraps.
struct TableGridStyle {
    TextStyle headerStyle {};
    TextStyle bodyStyle {};
    QColor lineColor {};
    int cellPadding = 8;
    bool centreCellsVertically = false;
    std::optional<QColor> headerFill {};
    // The first, third, ... body row.
    std::optional<QColor> evenBodyFill {};
    int maxTextWidth = 320;
};

// A table of texts shown through ZazeText, as wide as its columns need: each column as wide as its widest cell
// up to the cap, wrapping beyond it. Lines of one pixel run around every cell and along the outside; it is laid
// out in its layout direction. Its size does not depend on the space around it, so a host scrolls it sideways
// when it is wider.
class TableGrid : public QWidget {
public:
    TableGrid(const QList<QStringList> &rows, TableGridStyle style, QWidget *parent = nullptr);

    const TableGridStyle &style() const { return m_style; }
    int rowCount() const { return int(m_cells.size()); }
    int columnCount() const;
    ZazeText *cell(int row, int column) const;
    std::optional<QColor> rowFill(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TableGridStyle m_style;
    QGridLayout *m_grid;
    QList<QList<ZazeText *>> m_cells;
    QList<QList<QWidget *>> m_frames;
};
