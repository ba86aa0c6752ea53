#include "app/widgets/segments/fading_border_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

void FadingBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    if (size.isEmpty())
        return;
    QColor faded = m_color;
    faded.setAlphaF(m_color.alphaF() * 0.1f);
    QLinearGradient gradient(size.width() / 2, 0, size.width() / 2, size.height());
    gradient.setColorAt(0, m_color);
    gradient.setColorAt(0.1, faded);
    // Transparent in the colour's own hue, so the fade does not pass through grey.
    QColor clear = m_color;
    clear.setAlpha(0);
    gradient.setColorAt(1, clear);
    // The stroke straddles the path; inset by half of it, the whole line stays inside the painted area.
    const qreal inset = m_strokeWidth / 2;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(gradient), m_strokeWidth));
    painter.drawPath(outline);
    painter.restore();
}
