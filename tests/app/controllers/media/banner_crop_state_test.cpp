/*
 * Checks the geometry of cropping a banner with plain numbers. A state is built from the image
 * size and an optional output box, and ensureTransform() must give it a viewport before it can
 * plan a crop. Scale is viewport units per image pixel, and the offset is where the image's top
 * left corner lies in the viewport.
 */
#include "app/controllers/media/banner_crop_state.h"

#include <gtest/gtest.h>

namespace banner_crop_state_test {
namespace {

TEST(BannerCropState, FirstPlacementCoversTheViewportFromTheLimitingSide)
{
    // Covering 640 by 400 needs 640 / 4000 = 0.16 across and 400 / 1000 = 0.4 down, and the larger
    // one wins. The image is then 1600 wide and centred at -480. Zoom is counted from this
    // smallest scale, so six times it, 2.4, reads 600 %.
    BannerCropState state(QSize(4000, 1000), std::nullopt, std::nullopt);
    state.ensureTransform(QSizeF(640, 400));
    EXPECT_DOUBLE_EQ(state.minScale(), 0.4);
    EXPECT_DOUBLE_EQ(state.maxScale(), 2.4);
    EXPECT_DOUBLE_EQ(state.scale(), 0.4);
    EXPECT_DOUBLE_EQ(state.offset().x(), (640 - 1600) / 2.0);
    EXPECT_DOUBLE_EQ(state.offset().y(), 0);
    EXPECT_EQ(state.zoomPercent(), 100);
    state.setScaleFromSlider(state.maxScale());
    EXPECT_EQ(state.zoomPercent(), 600);
    state.setScaleFromSlider(99);
    EXPECT_DOUBLE_EQ(state.scale(), 2.4);
}

TEST(BannerCropState, AGestureMayLeaveAGapUntilItEnds)
{
    BannerCropState state(QSize(4000, 1000), std::nullopt, std::nullopt);
    state.ensureTransform(QSizeF(640, 400));
    // From -480 the drag would reach 420, and normalizing brings it back to 0. At the other end
    // the limit is 640 - 1600 = -960, where the crop ends at (960 + 640) / 0.4 = 4000, the image's
    // right edge.
    state.panBy(QPointF(900, 150));
    EXPECT_GT(state.offset().x(), 0); // a gap on the left while the drag lasts
    state.normalizeTransform();
    EXPECT_DOUBLE_EQ(state.offset().x(), 0);
    EXPECT_DOUBLE_EQ(state.offset().y(), 0);
    state.panBy(QPointF(-5000, -300));
    state.normalizeTransform();
    EXPECT_DOUBLE_EQ(state.offset().x(), 640 - 1600);
    EXPECT_DOUBLE_EQ(state.offset().y(), 0);
    const std::optional<QRectF> crop = state.currentCropRectInImage();
    ASSERT_TRUE(crop);
    EXPECT_DOUBLE_EQ(crop->right(), 4000);
}

TEST(BannerCropState, SmallResizesKeepTheFramingLargerOnesPlaceAfresh)
{
    BannerCropState state(QSize(4000, 1000), std::nullopt, std::nullopt);
    state.ensureTransform(QSizeF(640, 400));
    state.setScaleFromSlider(1.0);
    state.ensureTransform(QSizeF(642, 398));
    EXPECT_DOUBLE_EQ(state.scale(), 1.0);
    // Two units of change kept the chosen scale; sixty more in width throw it away and return to
    // the covering 0.4.
    state.ensureTransform(QSizeF(700, 400));
    EXPECT_DOUBLE_EQ(state.scale(), 0.4);
    state.setScaleFromSlider(1.0);
    state.resetTransform();
    EXPECT_DOUBLE_EQ(state.scale(), state.minScale());
    EXPECT_EQ(state.zoomPercent(), 100);
}

TEST(BannerCropState, OutputFitsTheBoxAndIsNeverEnlarged)
{
    // The images share the viewport's ratio of 1.6, so the crop is the whole image and only the
    // output varies. 2400 by 1500 is halved to fit 1200 by 750, while 800 by 500 would have to
    // grow and is kept.
    const struct {
        const char *name;
        QSize image;
        std::optional<int> width;
        std::optional<int> height;
        QSize output;
        bool resized;
    } rows[] = {
        {"scaledIntoTheBox", QSize(2400, 1500), 1200, 750, QSize(1200, 750), true},
        {"smallerKept", QSize(800, 500), 1200, 750, QSize(800, 500), false},
        {"widthOnly", QSize(1600, 1000), 800, std::nullopt, QSize(800, 500), true},
        {"noBox", QSize(1600, 1000), std::nullopt, std::nullopt, QSize(1600, 1000), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BannerCropState state(row.image, row.width, row.height);
        EXPECT_EQ(state.estimateOutput(), std::nullopt);
        state.ensureTransform(QSizeF(640, 400));
        const std::optional<BannerCropState::CropPlan> plan = state.estimateOutput();
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->source, QRect(QPoint(0, 0), row.image));
        EXPECT_EQ(plan->output, row.output);
        EXPECT_EQ(plan->resized, row.resized);
    }
}

TEST(BannerCropState, FrameFitsTheRatioInTheArea)
{
    // At full height the width is 400 * 1.6 = 640, which fits into 800 but not into 320, where the
    // height becomes 320 / 1.6 = 200. An area without width gives 1 by 1, never an empty frame.
    EXPECT_EQ(BannerCropState::fitSizeForAspectRatio(1.6, 800, 400), QSizeF(640, 400));
    EXPECT_EQ(BannerCropState::fitSizeForAspectRatio(1.6, 320, 400), QSizeF(320, 200));
    EXPECT_EQ(BannerCropState::fitSizeForAspectRatio(1.6, 0, 400), QSizeF(1, 1));
}

} // namespace
} // namespace banner_crop_state_test
