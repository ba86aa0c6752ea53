#pragma once

#include <QRgb>
#include <algorithm>
#include <cmath>

// Mixing of 32-bit ARGB colours (not premultiplied), as the painters specify their colours.

// a moved towards b by t, channel by channel, rounded.
inline QRgb lerpArgb(QRgb a, QRgb b, double t)
{
    const auto channel = [t](int x, int y) { return std::clamp(int(std::floor(x + (y - x) * t + 0.5)), 0, 255); };
    return qRgba(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)),
        channel(qAlpha(a), qAlpha(b)));
}

// `top` composited source-over on `bottom`: opaque whenever `bottom` is.
inline QRgb argbOver(QRgb top, QRgb bottom)
{
    const double alpha = qAlpha(top) / 255.0;
    const double below = qAlpha(bottom) / 255.0 * (1 - alpha);
    const double out = alpha + below;
    if (out <= 0)
        return 0;
    const auto channel
        = [&](int x, int y) { return std::clamp(int(std::lround((x * alpha + y * below) / out)), 0, 255); };
    return qRgba(channel(qRed(top), qRed(bottom)), channel(qGreen(top), qGreen(bottom)),
        channel(qBlue(top), qBlue(bottom)), int(std::floor(out * 255 + 0.5)));
}
