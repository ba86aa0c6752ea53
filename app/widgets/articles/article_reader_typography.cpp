/*
 * Turns the optional reading settings and the dark mode flag into sizes and colours, with fixed
 * defaults where there are no settings. The panel fill and the page gradient are both shades of
 * the background made by mix().
 */
#include "app/widgets/articles/article_reader_typography.h"

#include <algorithm>

QColor ArticleReaderTypography::mix(const QColor &from, const QColor &to, double amount)
{
    // Moves each channel by a share of the distance and rounds: 100 towards 200 at 0.22 gives 122.
    // Keep the amount within 0..1, or a channel can leave 0..255 and make the QColor invalid.
    const auto channel = [amount](int a, int b) { return int(std::lround(a + (b - a) * amount)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
        channel(from.alpha(), to.alpha()));
}

ArticleReaderTypography ArticleReaderTypography::of(const std::optional<SegmentSettings> &settings, bool darkMode)
{
    ArticleReaderTypography typography;
    typography.bodySize = std::clamp(settings ? settings->fontSize : 20.0, 12.0, 42.0);
    // Follows the already clamped body size, then has its own limits: a body of 42 gives 36.96,
    // cut to 36, and a body of 12 gives 10.56, raised to 12.
    typography.summarySize = std::clamp(typography.bodySize * 0.88, 12.0, 36.0);
    typography.lineHeight = settings ? settings->lineHeight : 1.7;
    typography.textColor = settings ? settings->textColor : QColor::fromRgba(darkMode ? 0xFFE2E8F0 : 0xFF485F52);
    const QColor background
        = settings ? settings->backgroundColor : QColor::fromRgba(darkMode ? 0xFF111827 : 0xFFFFFFFF);
    typography.panelColor = darkMode ? mix(background, Qt::black, 0.22) : mix(background, Qt::white, 0.3);
    return typography;
}

std::array<QColor, 3> ArticleReaderTypography::backgroundGradient(const QColor &background, bool darkMode)
{
    if (darkMode)
        return {mix(background, Qt::white, 0.06), background, mix(background, Qt::black, 0.2)};
    return {mix(background, Qt::white, 0.22), background, mix(background, Qt::black, 0.04)};
}
