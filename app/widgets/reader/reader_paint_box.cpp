/*
 * Runs a stored paint callback with a new painter and the box's current size whenever the box is
 * painted; setPaint() swaps the callback and schedules a repaint, and an empty one draws nothing.
 */
#include "app/widgets/reader/reader_paint_box.h"

#include <QPainter>

ReaderPaintBox::ReaderPaintBox(Paint paint, QWidget *parent)
    : QWidget(parent)
    , m_paint(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ReaderPaintBox::setPaint(Paint paint)
{
    m_paint = std::move(paint);
    update();
}

void ReaderPaintBox::paintEvent(QPaintEvent *)
{
    if (!m_paint)
        return;
    QPainter painter(this);
    m_paint(painter, QSizeF(size()));
}
