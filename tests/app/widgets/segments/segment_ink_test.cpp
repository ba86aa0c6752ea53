/*
 * Checks how callout colours are adapted to light and dark reading backgrounds, comparing exact
 * colour values. Opaque pale fills are blended towards the page, while translucent, dark or
 * stronger fills come back unchanged.
 */
#include "app/widgets/segments/segment_ink.h"

#include <gtest/gtest.h>

namespace {

SegmentSettings settings(bool dark, QRgb background)
{
    return {
        .isDarkMode = dark, .textColor = dark ? Qt::white : Qt::black, .backgroundColor = QColor::fromRgba(background)};
}

TEST(SegmentInk, CalloutFillsAreTonedTowardsTheReadingBackground)
{
    // In the first row red goes from 0x11 (17) towards 0xE8 (232): 17 + 0.14 × 215 = 47.1, which
    // is 0x2F.
    const struct {
        const char *name;
        bool dark;
        QRgb background;
        QRgb fill;
        QRgb adapted;
    } rows[] = {
        // 0xFF111827 blended 14 % towards 0xFFE8F5E9.
        {"darkLightFill", true, 0xFF111827, 0xFFE8F5E9, 0xFF2F3742},
        {"darkTranslucentFill", true, 0xFF111827, 0x0F6366F1, 0x0F6366F1},
        {"darkDarkFill", true, 0xFF111827, 0xFF0B1220, 0xFF0B1220},
        // A sepia page blended 42 % towards the TIP green (luminance 0.88).
        {"lightPaleFill", false, 0xFFFFF8E1, 0xFFE8F5E9, 0xFFF5F7E4},
        {"lightFillNotPaleEnough", false, 0xFFFFFFFF, 0xFFFFCC80, 0xFFFFCC80},
        {"lightTranslucentFill", false, 0xFFFFFFFF, 0x14F59E0B, 0x14F59E0B},
    };
    for (const auto &row : rows) {
        const SegmentInk ink(settings(row.dark, row.background));
        EXPECT_EQ(ink.adaptCalloutBg(QColor::fromRgba(row.fill)).rgba(), row.adapted) << row.name;
    }
}

TEST(SegmentInk, DarkAccentsGiveWayToTheTextColourInDarkMode)
{
    const SegmentInk dark(settings(true, 0xFF111827));
    const SegmentInk light(settings(false, 0xFFFFFFFF));
    // A nearly black accent would vanish on the dark page, so white text colour replaces it; the
    // brighter blue is kept.
    EXPECT_EQ(dark.adaptCalloutAccent(QColor::fromRgba(0xFF0F172A)), QColor(Qt::white));
    EXPECT_EQ(dark.adaptCalloutAccent(QColor::fromRgba(0xFF1E88E5)), QColor::fromRgba(0xFF1E88E5)) << "luminance 0.24";
    EXPECT_EQ(light.adaptCalloutAccent(QColor::fromRgba(0xFF0F172A)), QColor::fromRgba(0xFF0F172A));

    // Alpha is 0.78 × 255 = 198.9, rounded to 199 or 0xC7.
    EXPECT_EQ(dark.mutedInk().rgba(), 0xC7FFFFFF) << "the text colour at 78 %";
    // In light mode the ink is a fixed colour, not the black of the settings.
    EXPECT_EQ(light.primaryInk().rgba(), 0xFF0F172A);
}

} // namespace
