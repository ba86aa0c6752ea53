#pragma once

#include <QColor>
#include <QImage>

class QWidget;

// Draws a widget that need not be shown into an image: `width` logical pixels wide, as high as the widget
// wants at that width (its own height when it has no height-for-width), on `background`.
QImage renderWidgetImage(QWidget &widget, int width, qreal devicePixelRatio = 1, QColor background = Qt::white);
