/*
 * Chooses one of five fixed colour rows by the reading background and builds the highlight colours
 * from it. rowFor tests for darkness first and then compares the red, green and blue channels;
 * forTheme joins the row's colours with their opacities. Only the chunk background depends on
 * isSynthesizing.
 */
#include "app/utils/read_aloud/karaoke_palette.h"

#include "app/utils/relative_luminance.h"

namespace {

QColor withOpacity(QRgb argb, double opacity)
{
    QColor colour = QColor::fromRgba(argb);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

// The rows below fill these fields by position, so a field moved here must move in all five rows.
// An opacity replaces the alpha of its colour, it does not multiply it.
struct PaletteRow {
    QRgb chunk;
    double chunkSynthesizing;
    double chunkPlaying;
    QRgb spoken;
    double spokenOpacity;
    QRgb spokenText;
    QRgb word;
    double wordOpacity;
    QRgb wordText;
    QRgb underline;
    double underlineOpacity;
    QRgb accent;
};

constexpr PaletteRow kDark {
    0xFFF59E0B, 0.14, 0.08, 0xFFF59E0B, 0.17, 0xFFFDE68A, 0xFFF59E0B, 0.34, 0xFFFFFBEB, 0xFFFBBF24, 0.85, 0xFFF59E0B};
constexpr PaletteRow kWarm {
    0xFFD97706, 0.13, 0.07, 0xFFD97706, 0.16, 0xFF92400E, 0xFFF59E0B, 0.3, 0xFF78350F, 0xFFB45309, 0.72, 0xFFB45309};
constexpr PaletteRow kGreen {
    0xFF059669, 0.13, 0.07, 0xFF059669, 0.16, 0xFF065F46, 0xFF10B981, 0.28, 0xFF064E3B, 0xFF047857, 0.72, 0xFF059669};
constexpr PaletteRow kBlue {
    0xFF2563EB, 0.12, 0.06, 0xFF2563EB, 0.13, 0xFF1D4ED8, 0xFF2563EB, 0.24, 0xFF1E3A8A, 0xFF2563EB, 0.68, 0xFF2563EB};
constexpr PaletteRow kIndigo {
    0xFF4F46E5, 0.12, 0.07, 0xFF4F46E5, 0.15, 0xFF3730A3, 0xFF6366F1, 0.27, 0xFF312E81, 0xFF4338CA, 0.72, 0xFF4F46E5};

const PaletteRow &rowFor(const QColor &background, bool isDarkMode)
{
    if (isDarkMode || relativeLuminance(background) < 0.28)
        return kDark;
    const int r = background.red();
    const int g = background.green();
    const int b = background.blue();
    // The order matters: (220, 240, 210) has red 10 and green 30 above blue and counts as warm,
    // while (220, 240, 215) fails the red test with 5 and goes on to green.
    if (r - b >= 10 && g - b >= 6)
        return kWarm;
    if (g - r >= 6 && g - b >= 6)
        return kGreen;
    if (b - r >= 6 && b - g >= 6)
        return kIndigo;
    // White and greys, with no channel ahead, end here, as do tints too weak for the tests above.
    return kBlue;
}

} // namespace

KaraokePalette KaraokePalette::forTheme(const QColor &background, bool isDarkMode, bool isSynthesizing)
{
    const PaletteRow &row = rowFor(background, isDarkMode);
    return KaraokePalette {
        withOpacity(row.chunk, isSynthesizing ? row.chunkSynthesizing : row.chunkPlaying),
        withOpacity(row.spoken, row.spokenOpacity),
        QColor::fromRgba(row.spokenText),
        withOpacity(row.word, row.wordOpacity),
        QColor::fromRgba(row.wordText),
        withOpacity(row.underline, row.underlineOpacity),
        QColor::fromRgba(row.accent),
    };
}
