/*
 * Paints two large round glows that fade from a tinted centre to nothing, one swaying sideways and
 * the other up and down as the cycle advances.
 */
#include "app/widgets/books/waiting_backdrop_painter.h"

#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

void WaitingBackdropPainter::paint(QPainter &painter, QSizeF size) const
{
    // One full turn per cycle, so 0 and 1 give the same picture and the motion loops without a
    // jump.
    const double phi = 2 * std::numbers::pi * cycle;
    const qreal w = size.width();
    const qreal h = size.height();
    // Follows the shorter side: a 400 by 800 page gets a radius of 220. An empty size ends the
    // painting here.
    const qreal radius = 0.55 * std::min(w, h);
    if (radius <= 0)
        return;
    const double opacity = dark ? 0.16 : 0.32;
    const struct {
        QPointF centre;
        QColor colour;
    } glows[] = {
        {{0.2 * w + 22 * std::sin(phi), 0.25 * h}, QColor(0x6F, 0xCF, 0x97)},
        {{0.85 * w, 0.65 * h + 28 * std::cos(phi)}, QColor(0xB8, 0xA9, 0xF0)},
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const auto &glow : glows) {
        QRadialGradient gradient(glow.centre, radius);
        QColor inner = glow.colour;
        inner.setAlphaF(opacity);
        // The outer stop keeps the glow's own hue at alpha 0, so only the opacity falls off
        // towards the rim.
        QColor outer = glow.colour;
        outer.setAlphaF(0);
        gradient.setColorAt(0, inner);
        gradient.setColorAt(1, outer);
        painter.setBrush(gradient);
        painter.drawEllipse(glow.centre, radius, radius);
    }
    painter.restore();
}
