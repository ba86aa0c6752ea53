#pragma once

#include <algorithm>

// Where the reader's floating panels sit and how wide they are, from the screen's width.
namespace ReaderPanelLayout {

// Each panel (the search panel too, whose width ReaderSearchPanel gives) hangs 16 from the right edge, its top 108
// below the top safe-area inset.
inline constexpr int kRightInset = 16;
inline constexpr int kTopOffset = 108;
inline constexpr int kBookmarksBoxHeight = 200;

inline double roomFor(double screenWidth)
{
    return std::max(screenWidth - 32, 220.0);
}
inline double contentsWidth(double screenWidth)
{
    return std::min(roomFor(screenWidth), 300.0);
}
inline double bookmarksWidth(double screenWidth)
{
    return std::min(roomFor(screenWidth), 280.0);
}

} // namespace ReaderPanelLayout
