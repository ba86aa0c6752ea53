#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where the read-aloud orb and dock may sit on the reading screen, and the normalised positions (each coordinate
// 0 to 1 inside the drag rectangle) the reader stores for them between builds.
class TtsFloatingGeometry {
public:
    static constexpr double kOrbSize = 60;
    static constexpr double kOrbMargin = 12;
    static constexpr double kDockEdgeMargin = 12;
    static constexpr double kDockVerticalMargin = 10;
    static constexpr double kDockMinWidth = 220;
    static constexpr double kDockMaxWidth = 520;

    // The orb's top-left corner ranges over this rectangle; right and bottom never fall below left and top.
    static QRectF orbDragBounds(QSizeF area, QMarginsF safePadding);
    static double dockWidth(double areaWidth, QMarginsF safePadding, double maxWidth = kDockMaxWidth);
    static QRectF dockDragBounds(
        QSizeF area, QMarginsF safePadding, double dockWidth, double dockHeight, double bottomReserve);
    static QPointF pixelFromNormalized(QPointF normalized, const QRectF &bounds);
    static QPointF clampInto(QPointF point, const QRectF &bounds);
    // A rectangle too small to move in reports the control's resting place: (1, 0.8) for the orb.
    static QPointF orbNormalizedFromPixel(QPointF point, const QRectF &bounds);
    // The same for the dock, whose resting place is (0.5, 1): bottom centre.
    static QPointF dockNormalizedFromPixel(QPointF point, const QRectF &bounds);
};
