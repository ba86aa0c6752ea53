#include "app/utils/raster/blurred_shape.h"

#include "app/utils/raster/device_image.h"
#include "app/utils/raster/gaussian_blur.h"
#include "app/utils/raster/pixel_ops.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

void paintBlurredShape(QPainter &painter, const QPainterPath &shape, const QBrush &brush, double sigma)
{
    if (shape.isEmpty())
        return;
    const QTransform toDevice = painter.deviceTransform();
    const double deviceSigma = sigma * std::sqrt(std::abs(toDevice.determinant()));
    if (!(deviceSigma > 0.05)) {
        painter.fillPath(shape, brush);
        return;
    }
    const int factor = std::max(1, int(deviceSigma / 2));
    const double margin = std::ceil(3 * deviceSigma);
    QRect box = toDevice.map(shape).boundingRect().adjusted(-margin, -margin, margin, margin).toAlignedRect();
    // The blur reaches 3 sigma into what the painter can reach from the shape's part beyond it.
    if (const std::optional<QRect> reach = reachableDeviceRect(painter))
        box &= reach->adjusted(-int(margin), -int(margin), int(margin), int(margin));
    box &= QRect(-16384, -16384, 32768, 32768);
    if (box.isEmpty())
        return;
    const QSize size((box.width() + factor - 1) / factor, (box.height() + factor - 1) / factor);
    // Device pixels of the box to the reduced grid, where both the coverage and the brush are drawn.
    const QTransform toGrid = toDevice * QTransform::fromTranslate(-box.left(), -box.top())
        * QTransform::fromScale(1.0 / factor, 1.0 / factor);

    QImage coverage(size, QImage::Format_Alpha8);
    coverage.fill(0);
    QImage colour(size, QImage::Format_ARGB32_Premultiplied);
    colour.fill(Qt::transparent);
    {
        QPainter mask(&coverage);
        mask.setRenderHint(QPainter::Antialiasing);
        mask.setTransform(toGrid);
        mask.fillPath(shape, Qt::black);
    }
    gaussianBlurAlpha(coverage, deviceSigma / factor);
    {
        QPainter fill(&colour);
        fill.setTransform(toGrid);
        fill.fillRect(toGrid.inverted().mapRect(QRectF(colour.rect())), brush);
    }
    for (int y = 0; y < size.height(); ++y) {
        const uchar *alpha = coverage.constScanLine(y);
        QRgb *line = reinterpret_cast<QRgb *>(colour.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = pixelOps::scaled(line[x], alpha[x]);
    }

    drawAtDevicePixels(painter, colour, box.topLeft(), factor);
}
