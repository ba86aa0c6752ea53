#include "app/utils/raster/gaussian_blur.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

void gaussianBlurAlpha(QImage &alpha, double sigma)
{
    if (alpha.format() != QImage::Format_Alpha8 || alpha.isNull() || !(sigma > 0))
        return;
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
    std::vector<float> padded(std::size_t(width + 2 * radius), 0.0f);
    for (int y = 0; y < height; ++y) {
        const uchar *line = alpha.constScanLine(y);
        for (int x = 0; x < width; ++x)
            padded[std::size_t(x + radius)] = float(line[x]);
        float *out = rows.data() + std::size_t(y) * std::size_t(width);
        std::fill(out, out + width, 0.0f);
        for (int i = -radius; i <= radius; ++i) {
            const float weight = kernel[std::size_t(i + radius)];
            const float *in = padded.data() + (i + radius);
            for (int x = 0; x < width; ++x)
                out[x] += weight * in[x];
        }
    }
    std::vector<float> column(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::fill(column.begin(), column.end(), 0.0f);
        const int from = std::max(-radius, -y);
        const int to = std::min(radius, height - 1 - y);
        for (int i = from; i <= to; ++i) {
            const float weight = kernel[std::size_t(i + radius)];
            const float *in = rows.data() + std::size_t(y + i) * std::size_t(width);
            for (int x = 0; x < width; ++x)
                column[std::size_t(x)] += weight * in[x];
        }
        uchar *line = alpha.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = uchar(std::clamp(int(column[std::size_t(x)] + 0.5f), 0, 255));
    }
}
