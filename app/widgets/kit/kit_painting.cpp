/*
 * Makes soft shadows in two ways. paintShadows fills a rounded box into an image, blurs it in
 * software and draws it with the given painter, keeping finished images in a static cache so that
 * repeated paints skip the blur. castShadow puts a Qt drop-shadow effect on a widget and updates
 * or removes it on later calls. The cache has no lock, so paintShadows must stay on one thread.
 */
#include "app/widgets/kit/kit_painting.h"

#include <QCache>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QWidget>
#include <cmath>

namespace {

// A blurred rounded box: the box drawn into an image and blurred with three box-blur passes, which is close
// to a Gaussian of the same width.
QImage blurredBox(QSize size, qreal radius, qreal blur, QColor colour)
{
    // Room on each side for the blur to spread into: a box of 100 by 40 with a blur of 22 needs an
    // image of 144 by 84.
    const int margin = int(std::ceil(blur));
    QImage image(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are changed directly through scanLine.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(margin, margin, size.width(), size.height()), radius, radius);
        p.fillPath(path, colour);
    }
    // Three passes spread colour by 3r: a blur of 22 gives r = 7 and a reach of 21, within the
    // margin of 22.
    const int r = qMax(1, int(blur / 3));
    const int w = image.width();
    const int h = image.height();
    QList<QRgb> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int length = horizontal ? w : h;
            const int lines = horizontal ? h : w;
            line.resize(length);
            for (int l = 0; l < lines; ++l) {
                auto at = [&](int i) -> QRgb & {
                    return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(l))[i]
                                      : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
                };
                // Works from a copy, because at(i) overwrites pixels that the window must still
                // subtract.
                for (int i = 0; i < length; ++i)
                    line[i] = at(i);
                int sums[4] = {0, 0, 0, 0};
                auto add = [&](int i, int sign) {
                    // Positions beyond the ends count as transparent, while the divisor stays 2r +
                    // 1.
                    if (i < 0 || i >= length)
                        return;
                    const QRgb c = line[i];
                    sums[0] += sign * qAlpha(c);
                    sums[1] += sign * qRed(c);
                    sums[2] += sign * qGreen(c);
                    sums[3] += sign * qBlue(c);
                };
                for (int i = -r; i <= r; ++i)
                    add(i, 1);
                const int n = 2 * r + 1;
                for (int i = 0; i < length; ++i) {
                    // The pixels are premultiplied, so each channel can be averaged by itself
                    // without dark fringes. The window then slides by one, which makes the cost
                    // per pixel independent of r: with r = 7, after pixel 10 it moves from 3..17
                    // to 4..18.
                    at(i) = qRgba(sums[1] / n, sums[2] / n, sums[3] / n, sums[0] / n);
                    add(i - r, -1);
                    add(i + r + 1, 1);
                }
            }
        }
    }
    return image;
}

} // namespace

void KitPainting::paintShadows(QPainter &painter, const QRectF &box, qreal radius, const QList<BoxShadow> &shadows)
{
    static QCache<QString, QImage> cache(64);
    for (const BoxShadow &shadow : shadows) {
        const QSize size = box.size().toSize();
        if (size.isEmpty() || shadow.color.alpha() == 0)
            continue;
        // The offset is not in the key: it only moves the finished image, so shadows that differ
        // in nothing else share one.
        const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(radius)
                                .arg(shadow.blurRadius)
                                .arg(shadow.color.rgba());
        QImage *image = cache.object(key);
        if (image == nullptr) {
            image = new QImage(blurredBox(size, radius, shadow.blurRadius, shadow.color));
            // The cache now owns the image and may delete it on a later insert, so the pointer is
            // used only within this round. Each image costs 1, which limits the cache to 64 images
            // whatever their size.
            cache.insert(key, image);
        }
        // Must match the margin in blurredBox, so that the box inside the image, not its blurred
        // rim, lands at the offset.
        const int margin = int(std::ceil(shadow.blurRadius));
        painter.drawImage(box.topLeft() + shadow.offset - QPointF(margin, margin), *image);
    }
}

void KitPainting::castShadow(QWidget *widget, const std::optional<BoxShadow> &shadow)
{
    if (!shadow) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    // An effect of another kind gives null here and is replaced; setGraphicsEffect deletes the one
    // before it.
    auto *effect = qobject_cast<QGraphicsDropShadowEffect *>(widget->graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsDropShadowEffect;
        widget->setGraphicsEffect(effect);
    }
    effect->setColor(shadow->color);
    effect->setOffset(shadow->offset);
    effect->setBlurRadius(shadow->blurRadius);
}
