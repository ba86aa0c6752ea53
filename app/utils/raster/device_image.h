#pragma once

#include <QRect>
#include <optional>

class QImage;
class QPainter;

// Painting at the device's own pixels, for images that were drawn in device space beside a painter.

// The device pixels the painter can reach: its image's rectangle and its clip's bounds. None when neither bounds
// it (a widget without a clip).
std::optional<QRect> reachableDeviceRect(QPainter &painter);

// Draws `image` with the painter's composition mode and opacity so that each of its pixels covers `scale` × `scale`
// device pixels from `topLeft` on, whatever the painter's transform.
void drawAtDevicePixels(QPainter &painter, const QImage &image, QPoint topLeft, int scale = 1);
