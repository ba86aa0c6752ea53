/*
 * Draws a turned-up corner as two filled paths: the shaded triangle that the flap uncovers, then
 * the flap itself, lying over the page on the other side of the diagonal. The geometry is written
 * once, for the bottom-right corner, and mirrored for right-to-left books. Both paths scale with
 * the shorter side of the given size.
 */
#include "app/widgets/reader/page_corner_cue_painter.h"

#include "app/utils/reader/reader_palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

PageCornerCuePainter::PageCornerCuePainter(QColor paper, bool dark, bool rightToLeft)
    : m_paper(paper)
    , m_dark(dark)
    , m_rightToLeft(rightToLeft)
{
}

void PageCornerCuePainter::paint(QPainter &painter, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps x to w - x, so the coordinates below serve both directions: with w = 26, x = 20 lands
    // at 6.
    if (m_rightToLeft) {
        painter.translate(w, 0);
        painter.scale(-1, 1);
    }
    const double a = 0.72 * std::min(w, h);
    QPainterPath shadow;
    shadow.moveTo(w - a, h);
    shadow.lineTo(w, h - a);
    shadow.lineTo(w, h);
    shadow.closeSubpath();
    painter.fillPath(shadow, ReaderPalette::at(Qt::black, m_dark ? 0.28 : 0.1));

    QPainterPath corner;
    corner.moveTo(w - a, h);
    corner.quadTo(QPointF(w - 0.96 * a, h - 0.5 * a), QPointF(w - 0.88 * a, h - 0.88 * a));
    corner.quadTo(QPointF(w - 0.5 * a, h - 0.96 * a), QPointF(w, h - a));
    corner.closeSubpath();
    // The gradient spans the whole a by a square but the flap ends on its diagonal, so the crease
    // shows the halfway mix of the two stops.
    QLinearGradient fold(QPointF(w - a, h - a), QPointF(w, h));
    if (m_dark) {
        fold.setColorAt(0, ReaderPalette::lerp(m_paper, QColor::fromRgba(0xFF64748B), 0.3));
        fold.setColorAt(1, ReaderPalette::lerp(m_paper, Qt::black, 0.25));
    } else {
        fold.setColorAt(0, ReaderPalette::lerp(m_paper, Qt::white, 0.75));
        fold.setColorAt(1, ReaderPalette::lerp(m_paper, QColor::fromRgba(0xFF1F1B16), 0.12));
    }
    painter.fillPath(corner, fold);
    painter.restore();
}

bool PageCornerCuePainter::shouldRepaint(const PageCornerCuePainter &old) const
{
    return old.m_paper != m_paper || old.m_dark != m_dark || old.m_rightToLeft != m_rightToLeft;
}
