/*
 * Tests how a long scrolled picture is planned and put together: the offsets to capture at, the
 * pixel ratio, then the stitching. Each step is called on its own, with plain coloured frames in
 * place of real captures. Offsets and the total height are in logical units while frames are
 * measured in pixels, so the ratio links the two.
 */
#include "app/utils/raster/scroll_capture_stitch.h"

#include <gtest/gtest.h>

namespace {

// A viewport capture filled with one colour, so the stitched picture shows where each frame landed.
QImage frameOf(int width, int height, QColor colour)
{
    QImage frame(width, height, QImage::Format_ARGB32_Premultiplied);
    frame.fill(colour);
    return frame;
}

} // namespace

TEST(ScrollCaptureOffsets, StepByViewportAndEndAtTheLargestOffset)
{
    // With a viewport of 400 and a largest offset of 600, the step after 400 would be 800, so it
    // stops at 600 and the last two captures overlap by 200.
    const struct {
        const char *name;
        double viewport;
        double maxOffset;
        QList<double> offsets;
    } rows[] = {
        {"twoAndAHalfViewports", 400, 600, {0, 400, 600}},
        {"shortListOnce", 400, 0, {0}},
        {"exactTwoViewports", 400, 400, {0, 400}},
        {"noViewportHeightOnce", 0, 600, {0}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scrollCaptureOffsets(row.viewport, row.maxOffset), row.offsets);
    }
}

TEST(ScrollCaptureRatio, ClampsThenLowersToTheLimits)
{
    // The asked ratio is first held between 1 and 3; only the size limits may take it lower.
    EXPECT_DOUBLE_EQ(scrollCaptureRatio(2.0, 400, 1000), 2.0);
    EXPECT_DOUBLE_EQ(scrollCaptureRatio(0.5, 400, 1000), 1.0);
    EXPECT_DOUBLE_EQ(scrollCaptureRatio(4.0, 400, 1000), 3.0);
    // A very long list goes below 1 so that its height stays within the limit.
    const double tall = scrollCaptureRatio(2.0, 400, 100000);
    EXPECT_LT(tall, 1.0);
    EXPECT_LE(std::ceil(100000 * tall), kScrollStitchMaxHeight);
    // A wide one is held by the memory limit.
    const double wide = scrollCaptureRatio(3.0, 9000, 9000);
    // Four bytes a pixel, with both sides rounded up to whole pixels.
    EXPECT_LE(std::ceil(9000 * wide) * std::ceil(9000 * wide) * 4, double(kScrollStitchMaxBytes));
    EXPECT_EQ(scrollCaptureRatio(2.0, 400, 0), 0);
}

TEST(ScrollCaptureStitch, PlacesFramesAtTheirOffsetsAndEndsWithTheLastOne)
{
    // 2.5 viewports of 100 at ratio 2: frames at 0, 100 and 150 give a picture of 250 x 2 pixels.
    const double ratio = 2;
    const QList<ScrollCapture> captures {
        {0, frameOf(60, 200, Qt::red)}, {100, frameOf(60, 200, Qt::green)}, {150, frameOf(60, 200, Qt::blue)}};
    const ScrollStitchResult result = stitchScrollCaptures(captures, 250, ratio);
    ASSERT_EQ(result.failure, ScrollStitchFailure::None);
    EXPECT_EQ(result.image.size(), QSize(60, 500));
    // In pixels the frames start at rows 0, 200 and 300, so row 250 is green before blue begins.
    EXPECT_EQ(result.image.pixelColor(5, 10), QColor(Qt::red));
    EXPECT_EQ(result.image.pixelColor(5, 250), QColor(Qt::green));
    EXPECT_EQ(result.image.pixelColor(5, 499), QColor(Qt::blue));
}

TEST(ScrollCaptureStitch, SkipsNullFramesAndCutsAtTheLowestEdge)
{
    const QList<ScrollCapture> captures {{0, QImage()}, {100, frameOf(60, 100, Qt::green)}};
    // The height asked for is 300, but the lowest frame ends at 100 + 100 = 200; the null frame's
    // rows stay transparent.
    const ScrollStitchResult result = stitchScrollCaptures(captures, 300, 1);
    ASSERT_EQ(result.failure, ScrollStitchFailure::None);
    EXPECT_EQ(result.image.size(), QSize(60, 200));
    EXPECT_EQ(result.image.pixelColor(5, 50).alpha(), 0);
}

TEST(ScrollCaptureStitch, RefusesNoFramesAndOversizedPictures)
{
    EXPECT_EQ(stitchScrollCaptures({{0, QImage()}}, 100, 1).failure, ScrollStitchFailure::NoFrame);
    EXPECT_EQ(stitchScrollCaptures({}, 100, 1).failure, ScrollStitchFailure::NoFrame);
    // The requested height counts here, not the frame's own 10 rows.
    EXPECT_EQ(stitchScrollCaptures({{0, frameOf(10, 10, Qt::red)}}, 40000, 1).failure, ScrollStitchFailure::TooLarge);
}
