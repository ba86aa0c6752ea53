#pragma once

#include <QColor>
#include <QGradientStops>
#include <QLinearGradient>
#include <QPointF>
#include <QRectF>

// A gradient given relative to the box it fills: start and end as fractions of its width and height.
struct RelativeLinearGradient {
    QPointF start {0, 0};
    QPointF end {1, 1};
    QGradientStops stops;

    static RelativeLinearGradient diagonal(QColor from, QColor to) { return {{0, 0}, {1, 1}, {{0, from}, {1, to}}}; }
    static RelativeLinearGradient horizontal(QColor from, QColor to) { return {{0, 0}, {1, 0}, {{0, from}, {1, to}}}; }

    QLinearGradient over(const QRectF &box) const
    {
        QLinearGradient gradient(box.left() + start.x() * box.width(), box.top() + start.y() * box.height(),
            box.left() + end.x() * box.width(), box.top() + end.y() * box.height());
        gradient.setStops(stops);
        return gradient;
    }

    bool operator==(const RelativeLinearGradient &) const = default;
};
