/*
 * Derives the reader's colours from the dark flag and the background colour. In light mode the
 * surfaces are tints of the background, mixed by blendWith, which in turn sets the overlay's
 * opacity through at. In dark mode only the two papers follow the background and the rest are
 * fixed colours.
 */
#include "app/utils/reader/reader_palette.h"

#include <algorithm>
#include <cmath>

QColor ReaderPalette::at(QColor colour, double opacity)
{
    QColor out = colour;
    out.setAlpha(int(std::round(std::clamp(opacity, 0.0, 1.0) * 255)));
    return out;
}

QColor ReaderPalette::blendWith(QColor base, QColor overlay, double opacity)
{
    // The overlay's own alpha is replaced here, so only `opacity` decides how strongly it covers
    // the base.
    const QColor front = at(overlay, opacity);
    const int alpha = front.alpha();
    if (alpha == 0)
        return base;
    const int inverse = 255 - alpha;
    const int backAlpha = base.alpha();
    if (backAlpha == 255) {
        // Integer division rounds down: a red of 30 at 0.08 (alpha 20) over 255 gives (600 +
        // 59925) / 255 = 237.
        return QColor((alpha * front.red() + inverse * base.red()) / 255,
            (alpha * front.green() + inverse * base.green()) / 255,
            (alpha * front.blue() + inverse * base.blue()) / 255, 255);
    }
    // The share of the base that still shows through. QColor channels are not premultiplied, so
    // the weighted sums below are divided by the combined alpha.
    const int under = backAlpha * inverse / 255;
    const int outAlpha = alpha + under;
    if (outAlpha == 0)
        return QColor(0, 0, 0, 0);
    return QColor((front.red() * alpha + base.red() * under) / outAlpha,
        (front.green() * alpha + base.green() * under) / outAlpha,
        (front.blue() * alpha + base.blue() * under) / outAlpha, outAlpha);
}

QColor ReaderPalette::lerp(QColor a, QColor b, double t)
{
    // The clamp lets t lie outside 0 to 1: from 100 to 200 at 1.6 gives 260, held at 255.
    auto mix = [t](int x, int y) { return std::clamp(int(std::round(x + (y - x) * t)), 0, 255); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

ReaderPalette ReaderPalette::of(bool dark, QColor background)
{
    ReaderPalette p;
    p.paper = background;
    p.shadow = at(Qt::black, dark ? 0.52 : 0.16);
    if (dark) {
        p.bookPaper = background;
        p.outerSurface = QColor::fromRgba(0xFF080D18);
        p.shellTop = QColor::fromRgba(0xFF080D18);
        p.shellBottom = QColor::fromRgba(0xFF0F172A);
        p.blobTeal = at(QColor::fromRgba(0xFF22D3EE), 0.06);
        p.blobIndigo = at(QColor::fromRgba(0xFF818CF8), 0.06);
        return p;
    }
    // Pure white pages look cold in a book; they take a warm white.
    p.bookPaper = background.rgba() == 0xFFFFFFFF ? QColor::fromRgba(0xFFFCF9F2) : background;
    const QColor ink = QColor::fromRgba(0xFF1E1B18);
    p.outerSurface = blendWith(background, ink, 0.08);
    p.shellTop = blendWith(background, ink, 0.04);
    p.shellBottom = blendWith(background, ink, 0.09);
    p.blobTeal = blendWith(background, QColor::fromRgba(0x293B715C), 0.35);
    p.blobIndigo = blendWith(background, QColor::fromRgba(0x2442745B), 0.35);
    return p;
}
