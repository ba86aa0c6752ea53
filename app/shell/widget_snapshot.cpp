/*
 * Lays a widget out at a given width without showing it and paints it into an image sized in
 * device pixels.
 */
#include "app/shell/widget_snapshot.h"

#include <QLayout>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

QImage renderWidgetImage(QWidget &widget, int width, qreal devicePixelRatio, QColor background)
{
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.ensurePolished();
    if (QLayout *layout = widget.layout())
        layout->activate();
    const int height = widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
    widget.resize(width, std::max(height, 1));
    // Rounded up so that no partial pixel is cut off: width 101 at ratio 1.5 gives 152.
    QImage image(QSize(int(std::ceil(width * devicePixelRatio)), int(std::ceil(widget.height() * devicePixelRatio))),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(background);
    QPainter painter(&image);
    // DrawChildren alone leaves out the widget's window background, so the fill shows through.
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
