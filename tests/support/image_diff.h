#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

// How two pictures of the same size differ, channel by channel of their premultiplied ARGB pixels.
struct ImageDiff {
    bool sameSize = false;
    int largest = 0; // the largest difference of any channel of any pixel
    QPoint where; // a pixel where it occurs
    qsizetype pixelsOverLimit = 0; // pixels with a channel differing by more than the limit given
};

ImageDiff diffImages(const QImage &a, const QImage &b, int limit = 0);

// "largest 7 at (12, 40), 3 pixels over 2": for failure messages.
QString describe(const ImageDiff &diff);
