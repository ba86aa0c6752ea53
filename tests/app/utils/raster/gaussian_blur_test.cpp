#include "app/utils/raster/gaussian_blur.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace gaussian_blur_test {
namespace {

// A dark half beside a light half blurs into the Gaussian's own step: at a distance d past the edge the light share
// is the normal distribution's Φ(d / sigma), for the small blur done in full and the large one done on a shrunk copy.
TEST(GaussianBlurred, AnEdgeSpreadsAsTheGaussianOfItsSigma)
{
    for (const double sigma : {3.0, 24.0, 44.0}) {
        SCOPED_TRACE(sigma);
        const int edge = int(8 * sigma);
        QImage image(2 * edge, 12, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, x < edge ? 0xFF000000 : 0xFFFFFFFF);
        }
        const QImage out = gaussianBlurred(image, sigma);
        ASSERT_EQ(out.size(), image.size());
        for (const double k : {-2.0, -1.0, -0.5, 0.0, 0.5, 1.0, 2.0}) {
            SCOPED_TRACE(k);
            const int x = edge + int(std::lround(k * sigma));
            const double d = x + 0.5 - edge;
            const double expected = 0.5 * std::erfc(-d / (sigma * std::sqrt(2.0)));
            const QColor seen = QColor::fromRgba(out.pixel(x, 6));
            EXPECT_NEAR(seen.redF(), expected, 0.03);
            EXPECT_EQ(seen.alpha(), 255);
        }
        // Far from the edge the halves keep their colours: the image's border repeats, it does not darken.
        EXPECT_LT(QColor::fromRgba(out.pixel(0, 0)).redF(), 0.01);
        EXPECT_GT(QColor::fromRgba(out.pixel(image.width() - 1, 11)).redF(), 0.99);
    }
}

} // namespace
} // namespace gaussian_blur_test
