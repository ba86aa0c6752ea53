/*
 * Keeps the kit's shared text scale and works out, from plain numbers, when bars turn compact and
 * how wide their actions are.
 */
#include "app/widgets/kit/kit_layout.h"

namespace {
qreal &scaleValue()
{
    static qreal scale = 1;
    return scale;
}
} // namespace

qreal KitLayout::textScale()
{
    return scaleValue();
}
void KitLayout::setTextScale(qreal scale)
{
    scaleValue() = scale;
}

bool KitLayout::largeText(qreal scale)
{
    return 14 * scale > 18;
}

bool KitLayout::tabBarCompact(qreal screenWidth, qreal scale)
{
    return screenWidth < 380 || largeText(scale);
}

bool KitLayout::actionBarCompact(qreal width, qreal scale)
{
    return width < 500 || largeText(scale);
}

qreal KitLayout::actionWidth(qreal width, int count, qreal scale)
{
    // A count of zero must not reach the division below.
    if (count <= 0 || actionBarCompact(width, scale))
        return width;
    // Two actions at a width of 1000 get (650 - 10) / 2 = 320 each.
    return (0.65 * width - (count - 1) * 10) / count;
}
