#pragma once

#include <QColor>
#include <QPointF>

// One drop shadow of a box: its colour, how far it is moved, and how wide it blurs.
struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;

    bool operator==(const BoxShadow &) const = default;
};
