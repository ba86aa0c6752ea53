#pragma once

#include <QColor>
#include <QSizeF>

class QPainter;

// The outline of a flowing callout: a rounded rectangle stroked at full strength along the top edge and fading
// out down the sides (a vertical gradient of the colour, the colour at a tenth of its opacity at 10 % of the
// height, and transparent at the bottom).
class FadingBorderPainter {
public:
    FadingBorderPainter(QColor color, qreal radius, qreal strokeWidth)
        : m_color(color)
        , m_radius(radius)
        , m_strokeWidth(strokeWidth)
    {
    }

    const QColor &color() const { return m_color; }
    void paint(QPainter &painter, const QSizeF &size) const;
    // Only a change of colour changes the picture.
    bool shouldRepaint(const FadingBorderPainter &previous) const { return previous.m_color != m_color; }

private:
    QColor m_color;
    qreal m_radius;
    qreal m_strokeWidth;
};
