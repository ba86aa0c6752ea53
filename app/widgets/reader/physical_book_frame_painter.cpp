/*
 * Paints a book cover with the edges of its page block, from the back forwards: cover, outlines,
 * bottom leaves, outer leaves, spine leaves, then the two bands, each able to overlap what came
 * before. The geometry of the leaves comes from a static function that needs no painter; painting
 * takes its rectangles and adds gradients and leaf lines. Reading direction swaps the insets and
 * mirrors each shape by choosing other coordinates, not by transforming the painter. Progress
 * affects only how far the leaves stick out at the two sides.
 */
#include "app/widgets/reader/physical_book_frame_painter.h"

#include "app/utils/reader/reader_palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// A rectangle with its own radius per corner: top left, top right, bottom right, bottom left.
QPainterPath cornerRoundedRect(const QRectF &r, double tl, double tr, double br, double bl)
{
    // Each corner is a quadratic curve whose control point is the rectangle's own corner; a radius
    // of 0 collapses it to a sharp corner.
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + tr);
    path.lineTo(r.right(), r.bottom() - br);
    path.quadTo(r.right(), r.bottom(), r.right() - br, r.bottom());
    path.lineTo(r.left() + bl, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bl);
    path.lineTo(r.left(), r.top() + tl);
    path.quadTo(r.left(), r.top(), r.left() + tl, r.top());
    path.closeSubpath();
    return path;
}

QColor withAlpha(QColor colour, double alpha)
{
    return ReaderPalette::at(colour, alpha);
}

} // namespace

PhysicalBookFramePainter::PhysicalBookFramePainter(QColor paper, bool dark, bool rightToLeft, double progress)
    : m_paper(paper)
    , m_dark(dark)
    , m_rightToLeft(rightToLeft)
    , m_progress(progress)
{
}

std::optional<PhysicalBookFramePainter::Leaves> PhysicalBookFramePainter::leaves(
    QSizeF size, double progress, bool rightToLeft)
{
    // l0, r0 and b0 are the left, right and bottom sides of the area the pages cover; the leaves
    // stick out from there into the insets.
    const double l0 = rightToLeft ? kInsetOuter : kInsetSpine;
    const double r0 = size.width() - (rightToLeft ? kInsetSpine : kInsetOuter);
    const double b0 = size.height() - kInsetBottom;
    if (r0 <= l0 || b0 <= 5)
        return std::nullopt;
    const double p = std::clamp(progress, 0.0, 1.0);
    Leaves leaves;
    // Read leaves grow from 1.5 to 5 while unread ones shrink from 8.5 to 3. Neither side ever
    // vanishes, and both stay within the side insets of 11 and 12, so some cover shows beyond
    // them.
    leaves.readDepth = 3.5 * p + 1.5;
    leaves.unreadDepth = 5.5 * (1 - p) + 3;
    const double r = leaves.readDepth;
    const double n = leaves.unreadDepth;
    const double bottom = b0 + 5.8;
    if (rightToLeft) {
        leaves.bottom = QRectF(QPointF(l0 - n, b0 - 1), QPointF(r0 + r, bottom));
        leaves.outer = QRectF(QPointF(l0 - n, 6.5), QPointF(l0 + 1, bottom - 1.5));
        leaves.spine = QRectF(QPointF(r0 - 0.5, 6.5), QPointF(r0 + r, bottom - 2));
    } else {
        // In a frame of 400 by 600 at p = 0.5, r is 3.25 and n is 5.75: the bottom edge runs from
        // x 7.75 to 393.75 and from y 589 to 595.8. The rectangles reach up to 1 into the page
        // area, which leaves no gap along the pages.
        leaves.bottom = QRectF(QPointF(l0 - r, b0 - 1), QPointF(r0 + n, bottom));
        leaves.outer = QRectF(QPointF(r0 - 1, 6.5), QPointF(r0 + n, bottom - 1.5));
        leaves.spine = QRectF(QPointF(l0 - r, 6.5), QPointF(l0 + 0.5, bottom - 2));
    }
    return leaves;
}

void PhysicalBookFramePainter::paint(QPainter &painter, QSizeF size) const
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor black = Qt::black;
    QColor cover, coverLight, coverDeep;
    if (m_dark) {
        cover = QColor::fromRgba(0xFF182232);
        coverLight = QColor::fromRgba(0xFF334155);
        coverDeep = QColor::fromRgba(0xFF0B111D);
    } else {
        // In light mode the cover is mixed from the paper colour, so it follows the chosen paper;
        // the dark cover is fixed.
        cover = ReaderPalette::lerp(m_paper, QColor::fromRgba(0xFF2D221B), 0.72);
        coverLight = ReaderPalette::lerp(cover, QColor::fromRgba(0xFF6B5344), 0.4);
        coverDeep = ReaderPalette::lerp(cover, black, 0.35);
    }
    const QRectF box(QPointF(0, 0), size);
    // The gradient starts at the spine, wherever that is, so the light ridge at 0.035 lies near
    // the spine in both directions.
    QLinearGradient coverShade(
        m_rightToLeft ? box.topRight() : box.topLeft(), m_rightToLeft ? box.topLeft() : box.topRight());
    coverShade.setColorAt(0, ReaderPalette::lerp(cover, black, 0.22));
    coverShade.setColorAt(0.035, coverLight);
    coverShade.setColorAt(0.12, cover);
    coverShade.setColorAt(1, ReaderPalette::lerp(cover, black, 0.14));
    painter.setPen(Qt::NoPen);
    painter.setBrush(coverShade);
    painter.drawRoundedRect(box, 13, 13);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(coverDeep, 0.85), 1.1));
    // The inset of 0.6 is just over half the pen's 1.1, which keeps the whole stroke inside the
    // box.
    painter.drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), 13, 13);
    painter.setPen(QPen(withAlpha(Qt::white, m_dark ? 0.08 : 0.14), 0.65));
    painter.drawRoundedRect(box.adjusted(2.2, 2.2, -2.2, -2.2), 13, 13);

    const std::optional<Leaves> edges = leaves(size, m_progress, m_rightToLeft);
    // A frame too small for a page block still gets its cover; this early exit has to balance the
    // save above.
    if (!edges) {
        painter.restore();
        return;
    }
    QColor edgeLight, edgeDark;
    if (m_dark) {
        edgeLight = ReaderPalette::lerp(m_paper, QColor::fromRgba(0xFF475569), 0.28);
        edgeDark = ReaderPalette::lerp(m_paper, QColor::fromRgba(0xFF0F172A), 0.58);
    } else {
        edgeLight = ReaderPalette::lerp(m_paper, QColor::fromRgba(0xFF2B2118), 0.06);
        edgeDark = ReaderPalette::lerp(m_paper, QColor::fromRgba(0xFF2B2118), 0.2);
    }
    const QPen leafPen(withAlpha(edgeDark, m_dark ? 0.55 : 0.42), 0.65);
    const double b0 = size.height() - kInsetBottom;
    const double l0 = m_rightToLeft ? kInsetOuter : kInsetSpine;
    const double r0 = size.width() - (m_rightToLeft ? kInsetSpine : kInsetOuter);
    const double n = edges->unreadDepth;

    // Bottom edge: rounder on the outer side.
    const QRectF &bottom = edges->bottom;
    QLinearGradient down(bottom.topLeft(), bottom.bottomLeft());
    down.setColorAt(0, edgeLight);
    down.setColorAt(1, edgeDark);
    painter.setPen(Qt::NoPen);
    painter.setBrush(down);
    painter.drawPath(m_rightToLeft ? cornerRoundedRect(bottom, 0, 0, 3, 7) : cornerRoundedRect(bottom, 0, 0, 7, 3));
    painter.setPen(leafPen);
    // Four lines, at 0.8, 2.25, 3.7 and 5.15 below b0; the next would pass the limit of 5.2. They
    // stop 2 short of each end.
    for (double y = b0 + 0.8; y < bottom.bottom() - 0.6; y += 1.45)
        painter.drawLine(QPointF(bottom.left() + 2, y), QPointF(bottom.right() - 2, y));

    // Outer edge of the unread leaves.
    const QRectF &outer = edges->outer;
    QLinearGradient across(
        m_rightToLeft ? outer.topRight() : outer.topLeft(), m_rightToLeft ? outer.topLeft() : outer.topRight());
    across.setColorAt(0, edgeLight);
    across.setColorAt(1, edgeDark);
    painter.setPen(Qt::NoPen);
    painter.setBrush(across);
    painter.drawPath(m_rightToLeft ? cornerRoundedRect(outer, 7, 0, 0, 7) : cornerRoundedRect(outer, 0, 7, 7, 0));
    painter.setPen(leafPen);
    const double lineBottom = bottom.bottom() - 3;
    // The lines start 1.2 outside the page area and stop 0.8 short of the leaves' edge, so their
    // number follows the unread depth: five at 8.5, three at 5.75, one at 3.
    if (m_rightToLeft) {
        for (double x = l0 - 1.2; x > l0 - n + 0.8; x -= 1.45)
            painter.drawLine(QPointF(x, 8), QPointF(x, lineBottom));
    } else {
        for (double x = r0 + 1.2; x < r0 + n - 0.8; x += 1.45)
            painter.drawLine(QPointF(x, 8), QPointF(x, lineBottom));
    }

    // Spine-side edge of the read leaves.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ReaderPalette::lerp(edgeLight, edgeDark, 0.45));
    painter.drawRect(edges->spine);

    // Head- and tailband.
    const double bandX = m_rightToLeft ? r0 - 1.5 : l0 - 3.5;
    painter.setBrush(QColor::fromRgba(m_dark ? 0xFFB45309 : 0xFF991B1B));
    painter.drawRoundedRect(QRectF(QPointF(bandX, 2.5), QPointF(bandX + 5, 6.5)), 1.2, 1.2);
    painter.drawRoundedRect(QRectF(QPointF(bandX, b0 - 1), QPointF(bandX + 5, b0 + 3.5)), 1.2, 1.2);
    painter.restore();
}

bool PhysicalBookFramePainter::shouldRepaint(const PhysicalBookFramePainter &old) const
{
    // Progress may drift by up to 0.01 without a repaint, since that alters the unread depth by
    // only 0.055. One page in a book of 401 moves it by 0.0025.
    return old.m_paper != m_paper || old.m_dark != m_dark || old.m_rightToLeft != m_rightToLeft
        || std::abs(old.m_progress - m_progress) > 0.01;
}
