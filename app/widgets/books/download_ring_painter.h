#pragma once

#include <QColor>
#include <QSizeF>

class QPainter;

// The ring behind the download hero's card: a faint full circle, then (unless failed) a turning 108° arc while the
// size is unknown or the progress arc from 12 o'clock, and three dots travelling round the ring.
struct DownloadRingPainter {
    double cycle = 0; // 0..1 through the motion cycle
    double progress = 0;
    QColor color;
    bool indeterminate = false;
    bool error = false;

    void paint(QPainter &painter, QSizeF size) const;
    // True when anything drawn differs from the previous painter's.
    bool shouldRepaint(const DownloadRingPainter &previous) const;
};
