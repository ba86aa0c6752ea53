#pragma once

#include <QSizeF>

class QPainter;

// Two soft glows drifting over the download page's backdrop, one green and one lavender, stronger on light pages.
struct WaitingBackdropPainter {
    double cycle = 0; // 0..1 through the motion cycle
    bool dark = false;

    void paint(QPainter &painter, QSizeF size) const;
};
