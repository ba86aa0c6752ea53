/*
 * Paints a still three-quarter ring in a fixed 20 by 20 box and lets mouse events through to
 * whatever lies beneath.
 */
#include "app/widgets/kit/busy_ring.h"

#include <QPainter>

BusyRing::BusyRing(QColor color, qreal stroke, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_stroke(stroke)
{
    setFixedSize(20, 20);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusyRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    const qreal inset = m_stroke / 2 + 1;
    // Sixteenths of a degree, counter-clockwise: from the top round to three o'clock, leaving the
    // upper right quarter open.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 90 * 16, 270 * 16);
}
