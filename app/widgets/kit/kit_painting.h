#pragma once

#include "app/theme/box_shadow.h"

#include <QList>
#include <QRectF>
#include <optional>

class QPainter;
class QWidget;

// Painting shared by the kit's widgets.
namespace KitPainting {

// Soft shadows of a rounded box, drawn as a stack of faint rounded boxes (blurred images are cached per size).
void paintShadows(QPainter &painter, const QRectF &box, qreal radius, const QList<BoxShadow> &shadows);

// A shadow cast by the widget's painted shape onto what lies around it, outside the widget's own area, where
// the widget cannot paint itself: a drop-shadow effect drawn by the parent. None removes it.
void castShadow(QWidget *widget, const std::optional<BoxShadow> &shadow);

} // namespace KitPainting
