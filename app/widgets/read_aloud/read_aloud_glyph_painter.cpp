/*
 * Builds the orb's centre sign as a path scaled to the given size and paints it twice, first as a
 * translucent black shadow shifted down, then in nearly opaque white on top.
 */
#include "app/widgets/read_aloud/read_aloud_glyph_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// All measures are fractions of the side s: at s = 100 the bars are 20 wide and 60 high with a gap
// of 16, so they span 22 to 42 and 58 to 78, centred in the square.
QPainterPath glyphPath(bool playing, double s)
{
    QPainterPath path;
    if (playing) {
        const double barWidth = s * 0.2;
        const double barHeight = s * 0.6;
        const double gap = s * 0.16;
        const double top = (s - barHeight) / 2;
        const double left = (s - 2 * barWidth - gap) / 2;
        path.addRoundedRect(QRectF(left, top, barWidth, barHeight), barWidth * 0.38, barWidth * 0.38);
        path.addRoundedRect(QRectF(left + barWidth + gap, top, barWidth, barHeight), barWidth * 0.38, barWidth * 0.38);
        return path;
    }
    // Its weight sits a little right of centre, as a play sign's does to look centred.
    path.moveTo(s * 0.32, s * 0.2);
    path.lineTo(s * 0.82, s * 0.5);
    path.lineTo(s * 0.32, s * 0.8);
    path.closeSubpath();
    return path;
}

} // namespace

void ReadAloudGlyphPainter::paint(QPainter &painter, QSizeF size) const
{
    // The shorter side keeps the sign undistorted; an empty size paints nothing.
    const double s = std::min(size.width(), size.height());
    if (s <= 0)
        return;
    const QPainterPath path = glyphPath(m_isPlaying, s);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The triangle's corners are rounded by a pen of its own colour.
    const double join = m_isPlaying ? 0.0 : s * 0.08;
    QColor shadow(0, 0, 0, 56);
    painter.setPen(join > 0 ? QPen(shadow, join, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) : QPen(Qt::NoPen));
    painter.setBrush(shadow);
    // The shadow goes first so that the ink covers all but its lower edge.
    painter.drawPath(path.translated(0, s * 0.04));
    QColor ink(Qt::white);
    ink.setAlphaF(float(opacity()));
    painter.setPen(join > 0 ? QPen(ink, join, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) : QPen(Qt::NoPen));
    painter.setBrush(ink);
    painter.drawPath(path);
    painter.restore();
}
