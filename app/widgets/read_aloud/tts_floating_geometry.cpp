/*
 * Turns the screen's size, safe padding and margins into the rectangles that the top-left corners
 * of the orb and the dock may range over, and converts points in them to fractions and back. The
 * functions keep no state; the conversions rely on rectangles that are never inverted, as the two
 * bounds functions build them.
 */
#include "app/widgets/read_aloud/tts_floating_geometry.h"

#include <algorithm>

namespace {

// When the space is too small, the rectangle collapses onto its left or top edge instead of
// getting a negative size.
QRectF raisedRect(double left, double top, double right, double bottom)
{
    return QRectF(QPointF(left, top), QPointF(std::max(right, left), std::max(bottom, top)));
}

// A span of one pixel or less gives the fallback, which also avoids dividing by zero.
double normalizedAxis(double value, double from, double to, double fallback)
{
    if (to - from <= 1)
        return fallback;
    return std::clamp((value - from) / (to - from), 0.0, 1.0);
}

} // namespace

// The orb's own size is taken off right and bottom: a 400 by 800 area without padding gives 12 to
// 328 across and 12 to 728 down.
QRectF TtsFloatingGeometry::orbDragBounds(QSizeF area, QMarginsF safePadding)
{
    return raisedRect(safePadding.left() + kOrbMargin, safePadding.top() + kOrbMargin,
        area.width() - safePadding.right() - kOrbMargin - kOrbSize,
        area.height() - safePadding.bottom() - kOrbMargin - kOrbSize);
}

double TtsFloatingGeometry::dockWidth(double areaWidth, QMarginsF safePadding, double maxWidth)
{
    const double width = areaWidth - safePadding.left() - safePadding.right() - 2 * kDockEdgeMargin;
    // Raising the upper limit to the minimum keeps std::clamp's bounds in order.
    return std::clamp(width, kDockMinWidth, std::max(kDockMinWidth, maxWidth));
}

QRectF TtsFloatingGeometry::dockDragBounds(
    QSizeF area, QMarginsF safePadding, double dockWidth, double dockHeight, double bottomReserve)
{
    return raisedRect(safePadding.left() + kDockEdgeMargin, safePadding.top() + kDockVerticalMargin,
        area.width() - safePadding.right() - kDockEdgeMargin - dockWidth,
        area.height() - safePadding.bottom() - kDockVerticalMargin - bottomReserve - dockHeight);
}

QPointF TtsFloatingGeometry::pixelFromNormalized(QPointF normalized, const QRectF &bounds)
{
    return QPointF(bounds.left() + bounds.width() * std::clamp(normalized.x(), 0.0, 1.0),
        bounds.top() + bounds.height() * std::clamp(normalized.y(), 0.0, 1.0));
}

QPointF TtsFloatingGeometry::clampInto(QPointF point, const QRectF &bounds)
{
    return QPointF(
        std::clamp(point.x(), bounds.left(), bounds.right()), std::clamp(point.y(), bounds.top(), bounds.bottom()));
}

QPointF TtsFloatingGeometry::orbNormalizedFromPixel(QPointF point, const QRectF &bounds)
{
    // Each axis falls back on its own.
    return QPointF(normalizedAxis(point.x(), bounds.left(), bounds.right(), 1.0),
        normalizedAxis(point.y(), bounds.top(), bounds.bottom(), 0.8));
}

QPointF TtsFloatingGeometry::dockNormalizedFromPixel(QPointF point, const QRectF &bounds)
{
    return QPointF(normalizedAxis(point.x(), bounds.left(), bounds.right(), 0.5),
        normalizedAxis(point.y(), bounds.top(), bounds.bottom(), 1.0));
}
