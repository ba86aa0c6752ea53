/*
 * Checks how zooming, panning and releasing an image change its transform, with a fake clock
 * stepping the animation. Zoom steps build up a view; the end of a gesture either keeps it or
 * starts a 200 ms return to the identity.
 */
#include "app/controllers/books/image_zoom_controller.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class ImageZoomControllerTest : public testing::Test {
protected:
    FakeClock clock;
    ImageZoomController zoom {clock};
};

TEST_F(ImageZoomControllerTest, ReleasedNearTheUnzoomedViewItEasesBackOverTheResetTime)
{
    // 1.05 is close enough to 1 to snap back; the next test's 1.2 is not. Halfway through the 200
    // ms the scale has to lie strictly between.
    zoom.zoomBy(1.05, {100, 100});
    zoom.gestureEnded();
    EXPECT_TRUE(zoom.isResetting());
    clock.advance(100ms);
    EXPECT_GT(zoom.scale(), 1.0);
    EXPECT_LT(zoom.scale(), 1.05);
    clock.advance(100ms);
    EXPECT_TRUE(zoom.transform().isIdentity());
    EXPECT_FALSE(zoom.isResetting());
}

TEST_F(ImageZoomControllerTest, ReleasedFurtherOutTheZoomStays)
{
    zoom.zoomBy(1.2, {100, 100});
    // The zoom leaves (100, 100) in place, so the pan alone moves it to (130, 90).
    zoom.panBy({30, -10});
    zoom.gestureEnded();
    clock.advance(1s);
    EXPECT_NEAR(zoom.scale(), 1.2, 1e-9);
    // Zooming about a point keeps it in place.
    EXPECT_EQ(zoom.transform().map(QPointF(100, 100)), QPointF(130, 90));
}

TEST_F(ImageZoomControllerTest, ResetRunsFromAnyViewIncludingTheUnzoomedOne)
{
    zoom.resetZoom();
    EXPECT_TRUE(zoom.isResetting());
    clock.advance(200ms);
    EXPECT_TRUE(zoom.transform().isIdentity());

    zoom.zoomBy(3, {0, 0});
    zoom.panBy({-200, 50});
    zoom.resetZoom();
    clock.advance(200ms);
    EXPECT_TRUE(zoom.transform().isIdentity());
}

TEST_F(ImageZoomControllerTest, ScaleStaysWithinItsLimits)
{
    zoom.zoomBy(40, {10, 10});
    EXPECT_DOUBLE_EQ(zoom.scale(), ImageZoomController::kMaxScale);
    zoom.zoomBy(0.001, {10, 10});
    EXPECT_DOUBLE_EQ(zoom.scale(), ImageZoomController::kMinScale);
}

TEST_F(ImageZoomControllerTest, AWheelGestureEndsAQuarterSecondAfterItsLastStep)
{
    zoom.wheelZoom(1.03, {0, 0});
    clock.advance(200ms);
    // Restarts the 250 ms wait: the gesture ends at 450 ms, not at 250 ms.
    zoom.wheelZoom(1.02, {0, 0}); // still the same gesture
    clock.advance(200ms);
    EXPECT_FALSE(zoom.isResetting());
    clock.advance(50ms);
    EXPECT_TRUE(zoom.isResetting()); // 1.05 is within the snap distance
    clock.advance(200ms);
    EXPECT_TRUE(zoom.transform().isIdentity());
}

} // namespace
