/*
 * Blurs by running a one-dimensional Gaussian along the rows and then the columns, which gives the
 * two-dimensional result for far fewer taps. Kernels end at 3 sigma and are divided by their sum,
 * so a flat area keeps its level. The alpha version works in place through a float plane and lets
 * its borders fade; the colour version returns a new image, rounds after each axis and holds its
 * borders.
 */
#include "app/utils/raster/gaussian_blur.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

void gaussianBlurAlpha(QImage &alpha, double sigma)
{
    // Anything else would be misread, as the loops take one byte per pixel. A NaN sigma also
    // leaves the image untouched.
    if (alpha.format() != QImage::Format_Alpha8 || alpha.isNull() || !(sigma > 0))
        return;
    // A sigma of 2 gives radius 6 and 13 taps; the weight there is about 1% of the centre's.
    const int radius = int(std::ceil(3 * sigma));
    std::vector<float> kernel(std::size_t(2 * radius + 1));
    float total = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[std::size_t(i + radius)] = float(std::exp(-0.5 * double(i) * double(i) / (sigma * sigma)));
        total += kernel[std::size_t(i + radius)];
    }
    for (float &weight : kernel)
        weight /= total;

    const int width = alpha.width();
    const int height = alpha.height();
    // Rows first into a float plane, then columns back into the image: one rounding only. Each row is padded with
    // zeros, so that every output sums all its taps in the same order (a zero adds nothing) and the loops over x
    // can run in vector lanes.
    std::vector<float> rows(std::size_t(width) * std::size_t(height));
    // Reused for every row: only the middle is overwritten, so the zeros at both ends last.
    std::vector<float> padded(std::size_t(width + 2 * radius), 0.0f);
    for (int y = 0; y < height; ++y) {
        const uchar *line = alpha.constScanLine(y);
        for (int x = 0; x < width; ++x)
            padded[std::size_t(x + radius)] = float(line[x]);
        float *out = rows.data() + std::size_t(y) * std::size_t(width);
        std::fill(out, out + width, 0.0f);
        for (int i = -radius; i <= radius; ++i) {
            const float weight = kernel[std::size_t(i + radius)];
            // Shifted so that in[x] is the row's pixel x + i, or a padding zero when that lies
            // outside.
            const float *in = padded.data() + (i + radius);
            for (int x = 0; x < width; ++x)
                out[x] += weight * in[x];
        }
    }
    std::vector<float> column(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::fill(column.begin(), column.end(), 0.0f);
        // Rows outside the image are skipped, which equals adding zeros. At y = 0 with radius 6
        // the taps run from 0 to 6, and the weights are not rescaled to make up for the rest.
        const int from = std::max(-radius, -y);
        const int to = std::min(radius, height - 1 - y);
        for (int i = from; i <= to; ++i) {
            const float weight = kernel[std::size_t(i + radius)];
            const float *in = rows.data() + std::size_t(y + i) * std::size_t(width);
            for (int x = 0; x < width; ++x)
                column[std::size_t(x)] += weight * in[x];
        }
        // Overwriting is fine here, since the column pass reads only from the float plane.
        uchar *line = alpha.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = uchar(std::clamp(int(column[std::size_t(x)] + 0.5f), 0, 255));
    }
}

namespace {

// The weight for offset i sits at i + radius, so blurAxis must be given the same radius.
std::vector<float> gaussianKernel(double sigma, int radius)
{
    std::vector<float> kernel(std::size_t(2 * radius + 1));
    float total = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[std::size_t(i + radius)] = float(std::exp(-0.5 * double(i) * double(i) / (sigma * sigma)));
        total += kernel[std::size_t(i + radius)];
    }
    for (float &weight : kernel)
        weight /= total;
    return kernel;
}

// One axis of the blur over the four channels of a premultiplied image, edges repeated.
QImage blurAxis(const QImage &in, const std::vector<float> &kernel, int radius, bool horizontal)
{
    QImage out(in.size(), QImage::Format_ARGB32_Premultiplied);
    const int width = in.width();
    const int height = in.height();
    for (int y = 0; y < height; ++y) {
        QRgb *target = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i) {
                // With x = 1 and i = -3 the tap reads pixel 0. All weights stay in use, so borders
                // do not darken.
                const int sx = horizontal ? std::clamp(x + i, 0, width - 1) : x;
                const int sy = horizontal ? y : std::clamp(y + i, 0, height - 1);
                const QRgb pixel = reinterpret_cast<const QRgb *>(in.constScanLine(sy))[sx];
                const float weight = kernel[std::size_t(i + radius)];
                sum[0] += weight * float(qAlpha(pixel));
                sum[1] += weight * float(qRed(pixel));
                sum[2] += weight * float(qGreen(pixel));
                sum[3] += weight * float(qBlue(pixel));
            }
            const auto channel = [](float value) { return std::clamp(int(value + 0.5f), 0, 255); };
            // Colour sums use the same weights in the same order as the alpha sum, so no channel
            // ends above alpha and the pixel stays validly premultiplied.
            target[x] = qRgba(channel(sum[1]), channel(sum[2]), channel(sum[3]), channel(sum[0]));
        }
    }
    return out;
}

} // namespace

QImage gaussianBlurred(const QImage &image, double sigma)
{
    if (image.isNull() || !(sigma > 0))
        return image;
    // A sigma of 20 shrinks by 3 and leaves about 6.67, so 41 taps per axis instead of 121. Below
    // 12 nothing is shrunk.
    const int shrink = std::max(1, int(sigma / 6));
    // Keeps at least one pixel when a side is shorter than the shrink factor.
    const QSize small(std::max(1, image.width() / shrink), std::max(1, image.height() / shrink));
    // Premultiplied, so that clear pixels lend no colour to their neighbours.
    QImage work = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double scaledSigma = sigma / shrink;
    const int radius = int(std::ceil(3 * scaledSigma));
    const std::vector<float> kernel = gaussianKernel(scaledSigma, radius);
    work = blurAxis(blurAxis(work, kernel, radius, true), kernel, radius, false);
    if (shrink == 1)
        return work;
    // Scaled to the stored size, not by the factor: a width of 100 shrunk by 3 is 33, which would
    // only return to 99.
    return work.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
