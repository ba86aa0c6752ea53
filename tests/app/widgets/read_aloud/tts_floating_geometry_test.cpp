/*
 * Checks the pure arithmetic that places the orb and the dock: a rectangle of allowed top-left
 * positions, clamping into it, and conversion between pixels and unit coordinates from 0 to 1. The
 * orb and the dock have separate conversions back from pixels, and these report different resting
 * places when there is no room to move.
 */
#include "app/widgets/read_aloud/tts_floating_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(TtsFloatingGeometry, ADropOffScreenClampsIntoTheRectangleAndReportsUnitCoordinates)
{
    const QMarginsF safe(0, 24, 0, 34);
    const QRectF orb = TtsFloatingGeometry::orbDragBounds(QSizeF(400, 800), safe);
    EXPECT_EQ(orb, QRectF(QPointF(12, 36), QPointF(328, 694)));
    const QPointF dropped = TtsFloatingGeometry::clampInto(QPointF(900, -50), orb);
    EXPECT_EQ(dropped, QPointF(328, 36));
    EXPECT_EQ(TtsFloatingGeometry::orbNormalizedFromPixel(dropped, orb), QPointF(1, 0));
    // The pixel is clamped before it is converted, so an off-screen point gives 0 or 1 and nothing
    // beyond.
    EXPECT_EQ(TtsFloatingGeometry::orbNormalizedFromPixel(QPointF(-100, 2000), orb), QPointF(0, 1));
    // The reader's starting place maps back to itself.
    const QPointF start = TtsFloatingGeometry::pixelFromNormalized(QPointF(0.95, 0.8), orb);
    const QPointF back = TtsFloatingGeometry::orbNormalizedFromPixel(start, orb);
    // Compared with a tolerance because the way to pixels and back rounds in floating point.
    EXPECT_NEAR(back.x(), 0.95, 1e-9);
    EXPECT_NEAR(back.y(), 0.8, 1e-9);
    EXPECT_EQ(TtsFloatingGeometry::pixelFromNormalized(QPointF(3, -3), orb), QPointF(328, 36));
}

TEST(TtsFloatingGeometry, AScreenTooSmallReportsTheRestingPlaces)
{
    const QRectF orb = TtsFloatingGeometry::orbDragBounds(QSizeF(70, 70), QMarginsF());
    EXPECT_EQ(orb, QRectF(12, 12, 0, 0));
    EXPECT_EQ(TtsFloatingGeometry::pixelFromNormalized(QPointF(0.95, 0.8), orb), QPointF(12, 12));
    // A rectangle without width or height gives no divisor, so the orb's resting place is returned
    // instead of a fraction.
    EXPECT_EQ(TtsFloatingGeometry::orbNormalizedFromPixel(QPointF(40, 50), orb), QPointF(1, 0.8));

    const double width = TtsFloatingGeometry::dockWidth(200, QMarginsF());
    const QRectF dock = TtsFloatingGeometry::dockDragBounds(QSizeF(200, 90), QMarginsF(), width, 72, 0);
    EXPECT_EQ(TtsFloatingGeometry::dockNormalizedFromPixel(QPointF(5, 5), dock), QPointF(0.5, 1));
}

TEST(TtsFloatingGeometry, TheDockWidthStaysWithinItsLimitsAndATallerPlayerLiftsTheLowerLimit)
{
    const struct {
        const char *name;
        double areaWidth;
        // 240 - 24 = 216 is raised to 220, and 1024 - 24 = 1000 is cut to 520.
        double width;
    } rows[] = {{"narrow", 240, 220}, {"phone", 390, 366}, {"tablet", 1024, 520}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TtsFloatingGeometry::dockWidth(row.areaWidth, QMarginsF()), row.width);
    }
    const QRectF shortPlayer = TtsFloatingGeometry::dockDragBounds(QSizeF(390, 800), QMarginsF(), 366, 72, 76);
    const QRectF tallPlayer = TtsFloatingGeometry::dockDragBounds(QSizeF(390, 800), QMarginsF(), 366, 120, 76);
    EXPECT_EQ(shortPlayer.bottom(), 800 - 10 - 76 - 72);
    // The lower limit rises by what the player gains: 120 - 72 = 48.
    EXPECT_EQ(tallPlayer.bottom(), shortPlayer.bottom() - 48);
    EXPECT_EQ(shortPlayer.left(), 12);
    EXPECT_EQ(shortPlayer.right(), 12); // 390 - 12 - 366 is below the left edge, so it is raised
}

} // namespace
