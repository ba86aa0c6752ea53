/*
 * Paints the ring from its fields alone and leaves the painter's state as it found it. A failed
 * download gets just the faint circle; otherwise the arc and the dots are laid over it.
 */
#include "app/widgets/books/download_ring_painter.h"

#include <QPainter>
#include <cmath>
#include <numbers>

void DownloadRingPainter::paint(QPainter &painter, QSizeF size) const
{
    // The margin of 9 leaves room for the dots, which reach 4 beyond the ring's line: a side of
    // 204 gives radius 93.
    const qreal radius = std::min(size.width(), size.height()) / 2 - 9;
    const QPointF centre(size.width() / 2, size.height() / 2);
    const QRectF ring(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor faint = color;
    faint.setAlphaF(0.12);
    QPen pen(faint, 2.5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    if (error) {
        painter.restore();
        return;
    }
    const double phiDegrees = cycle * 360.0;
    QColor arc = color;
    arc.setAlphaF(0.65);
    pen.setColor(arc);
    painter.setPen(pen);
    // Qt measures angles anticlockwise from 3 o'clock in 1/16 degrees; the ring's run clockwise from 12.
    if (indeterminate) {
        // At cycle 0.25 the start is 0, which is 3 o'clock. Start and span are negated to turn
        // clockwise.
        const double start = phiDegrees - 90.0;
        painter.drawArc(ring, qRound(-start * 16), qRound(-108.0 * 16));
    } else if (progress > 0) {
        // The arc starts at 90 degrees, 12 o'clock; progress 0.25 spans -1440 sixteenths, a
        // quarter turn clockwise.
        painter.drawArc(ring, 90 * 16, qRound(-std::clamp(progress, 0.0, 1.0) * 360.0 * 16));
    }
    painter.setPen(Qt::NoPen);
    for (int k = 0; k < 3; ++k) {
        // With y growing downwards these angles already run clockwise from 3 o'clock, so no sign
        // is turned here. The first, larger dot sits 18 degrees behind the front end of the
        // sweeping arc.
        const double angle = (phiDegrees + k * 120.0) * std::numbers::pi / 180.0;
        const QPointF dot = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        QColor fill = color;
        fill.setAlphaF(k == 0 ? 0.7 : 0.3);
        painter.setBrush(fill);
        const qreal r = k == 0 ? 4 : 2.5;
        painter.drawEllipse(dot, r, r);
    }
    painter.restore();
}

bool DownloadRingPainter::shouldRepaint(const DownloadRingPainter &previous) const
{
    return cycle != previous.cycle || progress != previous.progress || color != previous.color
        || indeterminate != previous.indeterminate || error != previous.error;
}
