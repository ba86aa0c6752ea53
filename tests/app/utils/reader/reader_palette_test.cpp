/*
 * Checks the colours derived from the paper and from light or dark mode, compared as exact ARGB
 * values.
 */
#include "app/utils/reader/reader_palette.h"

#include <gtest/gtest.h>

TEST(ReaderPalette, PureWhiteBookPaperTurnsWarmInLightModeOnly)
{
    const QColor white = QColor::fromRgba(0xFFFFFFFF);
    EXPECT_EQ(ReaderPalette::of(false, white).bookPaper.rgba(), 0xFFFCF9F2);
    EXPECT_EQ(ReaderPalette::of(false, white).paper.rgba(), 0xFFFFFFFF);
    EXPECT_EQ(ReaderPalette::of(true, white).bookPaper.rgba(), 0xFFFFFFFF);
    // Sepia is not pure white, so it passes through unchanged.
    const QColor sepia = QColor::fromRgba(0xFFF4ECD8);
    EXPECT_EQ(ReaderPalette::of(false, sepia).bookPaper.rgba(), 0xFFF4ECD8);
}

TEST(ReaderPalette, DarkAndLightSurfacesFollowTheirRules)
{
    const ReaderPalette dark = ReaderPalette::of(true, QColor::fromRgba(0xFF111827));
    EXPECT_EQ(dark.outerSurface.rgba(), 0xFF080D18);
    EXPECT_EQ(dark.shellBottom.rgba(), 0xFF0F172A);
    EXPECT_EQ(dark.blobTeal.rgba(), 0x0F22D3EEu); // 6 %: alpha 15
    EXPECT_EQ(dark.shadow.alpha(), 133);

    // White under #1E1B18 at 8 %: (20 × 30 + 235 × 255) / 255 = 237 for red, 236 for blue.
    const ReaderPalette light = ReaderPalette::of(false, QColor::fromRgba(0xFFFFFFFF));
    // The division drops the fraction: red is 237.35 and becomes 237, blue is 236.88 and becomes
    // 236. Rounding to the nearest step would make blue 237.
    EXPECT_EQ(light.outerSurface.rgba(), 0xFFEDEDEC);
    EXPECT_EQ(light.shadow.alpha(), 41);
    // At opacity 0 the first colour comes back as it was.
    EXPECT_EQ(
        ReaderPalette::blendWith(QColor::fromRgba(0xFF000000), QColor::fromRgba(0xFFFFFFFF), 0).rgba(), 0xFF000000);
}
