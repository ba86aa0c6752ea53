/*
 * Paints the bookmark ribbon from back to front: a blurred shadow, the red body and two stitched
 * lines, all measured from the box it is given. Shadow and body are filled from the same outline,
 * so their shapes match. The shadow is first drawn into an image of its own, blurred there in two
 * passes and then laid under the body.
 */
#include "app/widgets/reader/bookmark_ribbon_painter.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <vector>

namespace {

// A separable Gaussian blur of an ARGB picture; the ribbon's shadow is small, so a direct kernel is cheap.
QImage blurred(const QImage &source, double sigma)
{
    // Three sigmas hold nearly all of the curve's weight. A sigma of 2.4 gives a radius of 8 and a
    // kernel of 17 weights.
    const int radius = int(std::ceil(sigma * 3));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    // The weights must add up to 1, or the blur would lighten or darken the picture as a whole.
    for (double &k : kernel)
        k /= sum;
    // Premultiplied, so that a transparent pixel adds no colour of its own to its neighbours.
    QImage in = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage pass(in.size(), in.format());
    auto run = [&](const QImage &from, QImage &to, bool horizontal) {
        for (int y = 0; y < from.height(); ++y) {
            for (int x = 0; x < from.width(); ++x) {
                double a = 0, r = 0, g = 0, b = 0;
                for (int i = -radius; i <= radius; ++i) {
                    const int sx = horizontal ? x + i : x;
                    const int sy = horizontal ? y : y + i;
                    // Pixels beyond the picture count as transparent, as the remaining weights are
                    // not scaled up. The caller's margin gives the blur room to fade out.
                    if (sx < 0 || sy < 0 || sx >= from.width() || sy >= from.height())
                        continue;
                    const QRgb p = from.pixel(sx, sy);
                    const double k = kernel[i + radius];
                    a += qAlpha(p) * k;
                    r += qRed(p) * k;
                    g += qGreen(p) * k;
                    b += qBlue(p) * k;
                }
                to.setPixel(x, y, qRgba(int(r + 0.5), int(g + 0.5), int(b + 0.5), int(a + 0.5)));
            }
        }
    };
    // One pass along the rows, then one down the columns of its result: 34 samples a pixel at
    // radius 8 instead of 289.
    run(in, pass, true);
    QImage out(in.size(), in.format());
    run(pass, out, false);
    return out;
}

} // namespace

QPainterPath BookmarkRibbonPainter::outline(QSizeF size)
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(size.width(), 0);
    path.lineTo(size.width(), size.height());
    // The notch: in a box of 18 by 40 the tails reach down to y = 40 and the cut between them ends
    // at (9, 33).
    path.lineTo(size.width() / 2, size.height() - 7);
    path.lineTo(0, size.height());
    path.closeSubpath();
    return path;
}

void BookmarkRibbonPainter::paint(QPainter &painter, QSizeF size) const
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const QPainterPath ribbon = outline(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // The shadow is blurred off screen with a margin, then drawn back where it falls.
    const double sigma = 2.4;
    // The blur reaches 8 pixels and the shadow is shifted by up to 2, so a margin of 10 cuts
    // nothing off.
    const int margin = int(std::ceil(sigma * 3)) + 2;
    QImage shadow(QSize(int(std::ceil(size.width())) + 2 * margin, int(std::ceil(size.height())) + 2 * margin),
        QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        // This painter has to end before the blur reads the image, hence the block.
        QPainter shade(&shadow);
        shade.setRenderHint(QPainter::Antialiasing);
        shade.translate(margin + 1.2, margin + 2);
        shade.fillPath(ribbon, QColor(0, 0, 0, int(std::round(0.22 * 255))));
    }
    painter.drawImage(QPointF(-margin, -margin), blurred(shadow, sigma));

    QLinearGradient red(QPointF(0, 0), QPointF(size.width(), size.height()));
    red.setColorAt(0, QColor::fromRgba(0xFFDC2626));
    red.setColorAt(0.55, QColor::fromRgba(0xFFB91C1C));
    red.setColorAt(1, QColor::fromRgba(0xFF7F1D1D));
    painter.fillPath(ribbon, red);

    QColor stitch = QColor::fromRgba(0xFFFDE68A);
    stitch.setAlpha(int(std::round(0.42 * 255)));
    painter.setPen(QPen(stitch, 0.7));
    // The stitches stop short of the slanted cut: at x = 2.2 the ribbon of 18 by 40 ends near y =
    // 38.3, the stitch at 36.8.
    painter.drawLine(QPointF(2.2, 0), QPointF(2.2, size.height() - 3.2));
    painter.drawLine(QPointF(size.width() - 2.2, 0), QPointF(size.width() - 2.2, size.height() - 3.2));
    painter.restore();
}
