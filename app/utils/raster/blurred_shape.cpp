/*
 * Draws the shape's coverage into an alpha grid, blurs it there, scales the brush's colours by it
 * and lays the result on the painter as two textured triangles. The grid is device space turned,
 * shifted and perhaps shrunk, and the same transform places the shape, the brush and the final
 * quad.
 */
#include "app/utils/raster/blurred_shape.h"

#include "app/utils/raster/device_image.h"
#include "app/utils/raster/gaussian_blur.h"
#include "app/utils/raster/mesh_rasterizer.h"
#include "app/utils/raster/pixel_ops.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

void paintBlurredShape(QPainter &painter, const QPainterPath &shape, const QBrush &brush, double sigma, double angle)
{
    if (shape.isEmpty())
        return;
    const QTransform toDevice = painter.deviceTransform();
    bool invertible = false;
    const QTransform toLogical = toDevice.inverted(&invertible);
    // The root of the determinant is the mean scale: at 2x it is 2, so a sigma of 3 becomes 6.
    const double deviceSigma = sigma * std::sqrt(std::abs(toDevice.determinant()));
    // Written as a negation so that NaN also ends in the plain fill.
    if (!invertible || !(deviceSigma > 0.05)) {
        painter.fillPath(shape, brush);
        return;
    }
    // A device sigma of 10 gives factor 5 and a grid sigma of 2; below 4 the grid keeps full size.
    const int factor = std::max(1, int(deviceSigma / 2));
    const double margin = std::ceil(3 * deviceSigma);
    // The grid the blur is worked on: device pixels turned by -angle, so that a long shape at that angle lies
    // along it and its bounds hold little else.
    const QTransform turn = QTransform().rotateRadians(-angle);
    QRectF box = turn.map(toDevice.map(shape)).boundingRect().adjusted(-margin, -margin, margin, margin);
    // The blur reaches 3 sigma into what the painter can reach from the shape's part beyond it.
    if (const std::optional<QRect> reach = reachableDeviceRect(painter))
        box &= turn.mapRect(QRectF(reach->adjusted(-int(margin), -int(margin), int(margin), int(margin))));
    // Bounds the images' size when a huge shape meets a painter of unknown reach.
    box &= QRectF(-16384, -16384, 32768, 32768);
    if (box.isEmpty())
        return;
    const QPointF origin(std::floor(box.left()), std::floor(box.top()));
    const QSize size(
        int(std::ceil((box.right() - origin.x()) / factor)), int(std::ceil((box.bottom() - origin.y()) / factor)));
    // Qt applies the left factor first: turn, shift, then shrink.
    const QTransform gridFromDevice = turn * QTransform::fromTranslate(-origin.x(), -origin.y())
        * QTransform::fromScale(1.0 / factor, 1.0 / factor);
    const QTransform toGrid = toDevice * gridFromDevice;

    QImage coverage(size, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        // Scoped so that the painter has ended before the blur changes the pixels.
        QPainter mask(&coverage);
        mask.setRenderHint(QPainter::Antialiasing);
        mask.setTransform(toGrid);
        mask.fillPath(shape, Qt::black);
    }
    gaussianBlurAlpha(coverage, deviceSigma / factor);
    QImage colour(size, QImage::Format_ARGB32_Premultiplied);
    if (brush.style() == Qt::SolidPattern) {
        colour.fill(brush.color());
    } else {
        colour.fill(Qt::transparent);
        QPainter fill(&colour);
        fill.setTransform(toGrid);
        // Covers the whole grid, not just the shape, because the blur carries coverage past the
        // outline and needs colour there.
        fill.fillRect(toGrid.inverted().mapRect(QRectF(colour.rect())), brush);
    }
    for (int y = 0; y < size.height(); ++y) {
        const uchar *alpha = coverage.constScanLine(y);
        QRgb *line = reinterpret_cast<QRgb *>(colour.scanLine(y));
        // The colours are premultiplied, so the coverage has to scale them together with their
        // alpha.
        for (int x = 0; x < size.width(); ++x)
            line[x] = pixelOps::scaled(line[x], alpha[x]);
    }

    // Laid back onto the device's pixels, turned back and scaled up bilinearly where it was drawn smaller.
    const QTransform gridToLogical = gridFromDevice.inverted() * toLogical;
    const auto corner = [&](double x, double y) {
        return MeshVertex {gridToLogical.map(QPointF(x, y)), QPointF(x, y), 0xFFFFFFFF};
    };
    const double w = size.width();
    const double h = size.height();
    // Both triangles use the same two corners for the diagonal, so the rasteriser gives each pixel
    // on it to one of them and none is blended twice.
    const MeshVertex quad[6] = {corner(0, 0), corner(w, 0), corner(w, h), corner(0, 0), corner(w, h), corner(0, h)};
    MeshRasterizer::paint(
        painter, quad, {MeshRasterizer::Shading::Modulate, MeshRasterizer::Composite::SourceOver, colour, 0xFFFFFFFF});
}
