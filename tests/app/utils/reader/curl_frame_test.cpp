/*
 * Checks the numbers a page turn is built on: how progress and page size choose a stage, and how
 * fold, radius, axis and depth cue follow for a curled page. The values are compared with their
 * formulas. A frame exists only in the curled stage, so the tests assert that there is one before
 * they read it.
 */
#include "app/utils/reader/curl_frame.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr QRgb kLightPaper = 0xFFFCF9F2;
constexpr QRgb kSoftShadow = 0x29000000;

// Both limits belong to the outer stages: 0.0005 is still flat and 1.9995 has already left.
TEST(CurlFrame, ProgressIsClampedBeforeTheStageIsChosen)
{
    const QSizeF page(300, 400);
    const struct {
        const char *name;
        QSizeF size;
        double progress;
        CurlStage stage;
    } rows[] = {
        {"below zero is a flat page", page, -1, CurlStage::Flat},
        {"at the flat limit", page, 0.0005, CurlStage::Flat},
        {"just past it", page, 0.0006, CurlStage::Curled},
        {"mid-turn", page, 1, CurlStage::Curled},
        {"just before the page has left", page, 1.9994, CurlStage::Curled},
        {"at the leaving limit", page, 1.9995, CurlStage::Nothing},
        {"above two has left", page, 3, CurlStage::Nothing},
        {"not a number", page, std::numeric_limits<double>::quiet_NaN(), CurlStage::Nothing},
        {"no width", QSizeF(0, 400), 1, CurlStage::Nothing},
        {"no height", QSizeF(300, -1), 1, CurlStage::Nothing},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // curlStage gets the clamped progress, curlFrame the raw one, and both must come to the
        // same stage.
        EXPECT_EQ(curlStage(row.size, clampCurlProgress(row.progress)), row.stage);
        EXPECT_EQ(curlFrame(row.size, row.progress, 0, false, kLightPaper, kSoftShadow).has_value(),
            row.stage == CurlStage::Curled);
    }
}

TEST(CurlFrame, MidTurnOfAThousandPixelPage)
{
    const std::optional<CurlFrame> frame = curlFrame(QSizeF(1000, 700), 1, 0, false, kLightPaper, kSoftShadow);
    ASSERT_TRUE(frame);
    EXPECT_DOUBLE_EQ(frame->lift, 1);
    EXPECT_DOUBLE_EQ(frame->extent, 1000);
    EXPECT_DOUBLE_EQ(frame->farEdge, 1000);
    EXPECT_NEAR(frame->radius, 138, 1e-9); // the smaller of 138 and 305.6
    // The sheet's way round the half cylinder is 138 × π long, and half of it, 69 × π, lies before
    // the quarter turn. That puts the quarter turn at 500, the middle of the page, and the fold at
    // about 283.2.
    EXPECT_NEAR(frame->fold, 1000 - 500 - 69 * kPi, 1e-9);
    EXPECT_TRUE(frame->depthCue);
    EXPECT_DOUBLE_EQ(frame->viewerDistance, 3100);
    EXPECT_NEAR(frame->decay, 3.4 * 138 + 14, 1e-9);
    EXPECT_DOUBLE_EQ(frame->liftFactor, 1 - 0.52 * 0.25);
}

// The radius is the smaller of a size set by the lift and 0.96 × distance / π, but at least 0.5.
// At 0.01 the cap gives 3.06 against 11.95 from the lift; at 0.0006 it gives 0.18 and the floor
// takes over; at 0.3 the lift's 82.3 is below the cap's 91.7.
TEST(CurlFrame, EarlyInATurnTheRadiusStaysWithinTheTravelledDistance)
{
    const struct {
        const char *name;
        double progress;
        double radius;
    } rows[] = {
        {"capped by the distance", 0.01, 0.96 * 0.01 * 1000 / kPi},
        {"never below half a pixel", 0.0006, 0.5},
        {"lift sets it later", 0.3, (0.134 * std::pow(std::sin(kPi * 0.15), 0.68) + 0.004) * 1000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<CurlFrame> frame
            = curlFrame(QSizeF(1000, 700), row.progress, 0, false, kLightPaper, kSoftShadow);
        ASSERT_TRUE(frame);
        EXPECT_NEAR(frame->radius, row.radius, 1e-9);
    }
}

// The normal is the axis turned by a quarter, (x, y) to (-y, x), in both reading directions. Right
// to left the axis's x changes sign and with it the normal's y, so across then runs up the page.
TEST(CurlFrame, AxisPointsFromTheSpineTowardsTheFreeEdge)
{
    const struct {
        const char *name;
        double angle;
        bool rightToLeft;
        QPointF axis;
        QPointF normal;
    } rows[] = {
        {"left to right", 0, false, {1, 0}, {0, 1}},
        {"right to left", 0, true, {-1, 0}, {0, -1}},
        {"tilted", 0.3, false, {std::cos(0.3), std::sin(0.3)}, {-std::sin(0.3), std::cos(0.3)}},
        {"tilted right to left", 0.3, true, {-std::cos(0.3), std::sin(0.3)}, {-std::sin(0.3), -std::cos(0.3)}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<CurlFrame> frame
            = curlFrame(QSizeF(400, 600), 1, row.angle, row.rightToLeft, kLightPaper, kSoftShadow);
        ASSERT_TRUE(frame);
        EXPECT_NEAR(frame->axis.x(), row.axis.x(), 1e-12);
        EXPECT_NEAR(frame->axis.y(), row.axis.y(), 1e-12);
        EXPECT_NEAR(frame->normal.x(), row.normal.x(), 1e-12);
        EXPECT_NEAR(frame->normal.y(), row.normal.y(), 1e-12);
        // The extent is the spread of the corners along the axis.
        const double along[] = {0, frame->along({400, 0}), frame->along({400, 600}), frame->along({0, 600})};
        EXPECT_NEAR(frame->extent, *std::max_element(along, along + 4) - *std::min_element(along, along + 4), 1e-9);
    }
}

// Only an alpha of 0 counts as no shadow; a single step above it already turns the depth cue on.
TEST(CurlFrame, ATransparentShadowTurnsTheDepthCueOff)
{
    const struct {
        const char *name;
        QRgb shadow;
        bool depthCue;
    } rows[] = {{"transparent", 0x00000000, false}, {"soft", kSoftShadow, true}, {"one step", 0x01000000, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<CurlFrame> frame = curlFrame(QSizeF(400, 600), 1, 0, false, kLightPaper, row.shadow);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->depthCue, row.depthCue);
        EXPECT_EQ(frame->hasShadow(), row.depthCue);
    }
}

} // namespace
