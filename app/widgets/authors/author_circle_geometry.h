#pragma once

#include <algorithm>

// The sizes of the circles grid for an available width: six circles a row, gap 8 from 420 wide (else 4), the
// portrait at most 64 and the works pill only in circles of 70 or more.
namespace authorCircleGeometry {

constexpr int kPerRow = 6;
constexpr double kRowGap = 12;
constexpr double kMaxPortrait = 64;
constexpr double kPillFromWidth = 70;

constexpr double gapFor(double width)
{
    return width >= 420 ? 8 : 4;
}

constexpr double tileWidthFor(double width)
{
    return std::max(0.0, (width - (kPerRow - 1) * gapFor(width)) / kPerRow);
}

constexpr double portraitFor(double tileWidth)
{
    return std::clamp(tileWidth - 4, 0.0, kMaxPortrait);
}

constexpr bool showsWorksPill(double tileWidth, long long works)
{
    return works > 0 && tileWidth >= kPillFromWidth;
}

} // namespace authorCircleGeometry
