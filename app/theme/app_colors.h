#pragma once

#include "app/theme/box_shadow.h"
#include "app/theme/relative_linear_gradient.h"

#include <QColor>
#include <QList>

// A colour with its opacity replaced: `percent` of full opacity.
QColor withOpacity(QColor colour, double percent);
// The colour `t` of the way from `from` to `to` (0 gives `from`, 1 gives `to`), every channel and the opacity
// interpolated alike.
QColor lerpColour(const QColor &from, const QColor &to, double t);

// The fixed colours, shadows and gradient of the light panel look.
class AppColors {
public:
    AppColors() = delete;

    static QColor panelBackground();
    static QColor panelBackgroundStrong();
    static QColor panelBorder();
    static QColor panelBorderMuted();
    static QColor primaryBlue10();
    static QColor primaryShadow();
    static QColor shadowColor();
    static QColor shadowColorStrong();
    static QList<BoxShadow> softShadow();
    static QList<BoxShadow> strongShadow();
    static RelativeLinearGradient glassGradient();
};
