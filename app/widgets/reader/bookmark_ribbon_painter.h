#pragma once

#include <QPainterPath>
#include <QSizeF>

class QPainter;

// The red ribbon hanging from the top of a bookmarked page, with a swallow-tail notch, a soft shadow and
// stitching along both sides.
class BookmarkRibbonPainter {
public:
    // The ribbon's box and its distance from the page's outer edge.
    static constexpr double kWidth = 18;
    static constexpr double kHeight = 40;
    static constexpr double kOuterInset = 24;

    static QPainterPath outline(QSizeF size);

    void paint(QPainter &painter, QSizeF size) const;
    // It has no inputs.
    bool shouldRepaint(const BookmarkRibbonPainter &) const { return false; }
};
