#pragma once

#include "app/theme/box_shadow.h"
#include "app/theme/relative_linear_gradient.h"

#include <QColor>
#include <QList>
#include <optional>

// How a content box is painted: a fill (a gradient, when given, is painted instead of the colour), a border on
// every side or only on the start side (left, or right in right-to-left text), rounded corners and shadows.
struct BoxDecoration {
    struct Side {
        QColor color;
        qreal width = 1;

        bool operator==(const Side &) const = default;
    };

    std::optional<QColor> color {};
    std::optional<RelativeLinearGradient> gradient {};
    std::optional<Side> border {};
    std::optional<Side> startBorder {};
    qreal radius = 0;
    QList<BoxShadow> shadows {};

    bool operator==(const BoxDecoration &) const = default;
};
