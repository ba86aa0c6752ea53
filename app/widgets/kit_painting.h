#pragma once

#include "app/theme/box_shadow.h"

#include <QList>
#include <QRectF>

class QPainter;

// Painting shared by the kit's widgets.
namespace KitPainting {

// Soft shadows of a rounded box, drawn as a stack of faint rounded boxes (blurred images are cached per size).
void paintShadows(QPainter &painter, const QRectF &box, qreal radius, const QList<BoxShadow> &shadows);

} // namespace KitPainting
