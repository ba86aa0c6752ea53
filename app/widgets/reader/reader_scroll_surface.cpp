/*
 * Paints the outer surface and a centred paper column, and lays the scroll list over that column.
 * columnRect is the one source of the geometry, so painting and child placement agree after a
 * resize.
 */
#include "app/widgets/reader/reader_scroll_surface.h"

#include "app/widgets/reader/reader_scroll_list.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

using namespace Qt::StringLiterals;

ReaderScrollSurface::ReaderScrollSurface(QWidget *parent)
    : QWidget(parent)
    , m_list(new ReaderScrollList(this))
    , m_outer(Qt::white)
    , m_paper(Qt::white)
    , m_shadow(0, 0, 0, 41)
{
    setObjectName(u"reader-scroll-surface"_s);
}

void ReaderScrollSurface::setColours(QColor outerSurface, QColor paper, QColor shadow)
{
    m_outer = outerSurface;
    m_paper = paper;
    m_shadow = shadow;
    update();
}

QRect ReaderScrollSurface::columnRect() const
{
    // A surface 1000 pixels wide gives a column from 100 to 900; one of 800 or less is filled edge
    // to edge.
    const int width = std::min(this->width(), kMaxColumnWidth);
    return QRect((this->width() - width) / 2, 0, width, height());
}

void ReaderScrollSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_outer);
    const QRect column = columnRect();
    if (column.width() < width()) {
        // The shadow and border show only where the column leaves room beside it.
        painter.setRenderHint(QPainter::Antialiasing);
        // The faint rectangles overlap: the pixel next to the column is covered six times and the
        // sixth pixel once, so the shadow fades outwards.
        for (int i = 6; i >= 1; --i) {
            QColor shade = m_shadow;
            shade.setAlphaF(shade.alphaF() * 0.12f);
            painter.fillRect(QRectF(column).adjusted(-i, 0, i, 0), shade);
        }
    }
    painter.fillRect(column, m_paper);
    QColor border = m_shadow;
    border.setAlphaF(std::min(1.0f, border.alphaF() * 0.8f));
    painter.setPen(QPen(border, 1));
    if (column.width() < width()) {
        painter.drawLine(column.topLeft(), column.bottomLeft());
        painter.drawLine(column.topRight(), column.bottomRight());
    }
}

void ReaderScrollSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Inset by one pixel on each side so the list does not cover the border lines.
    m_list->setGeometry(columnRect().adjusted(1, 0, -1, 0));
}
