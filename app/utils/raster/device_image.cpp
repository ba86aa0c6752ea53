#include "app/utils/raster/device_image.h"

#include <QImage>
#include <QPainter>

std::optional<QRect> reachableDeviceRect(QPainter &painter)
{
    std::optional<QRect> reach;
    QPaintDevice *device = painter.device();
    if (device && device->devType() == QInternal::Image)
        reach = static_cast<QImage *>(device)->rect();
    if (painter.hasClipping()) {
        const QRect clip = painter.deviceTransform().map(painter.clipRegion()).boundingRect();
        reach = reach ? *reach & clip : clip;
    }
    return reach;
}

void drawAtDevicePixels(QPainter &painter, const QImage &image, QPoint topLeft, int scale)
{
    painter.save();
    painter.setWorldTransform(QTransform());
    // What remains of the device transform without a world transform (the device's pixel ratio, a widget's
    // offset) is undone, so the image lands on device pixels.
    const QTransform base = painter.deviceTransform();
    painter.setWorldTransform(
        QTransform::fromScale(scale, scale) * QTransform::fromTranslate(topLeft.x(), topLeft.y()) * base.inverted());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale > 1);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}
