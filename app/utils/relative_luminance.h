#pragma once

#include <QColor>
#include <cmath>

// The relative luminance of an sRGB colour (0 for black, 1 for white), as contrast rules define it.
inline double relativeLuminance(const QColor &colour)
{
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}
