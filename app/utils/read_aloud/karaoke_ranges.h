#pragma once

#include <algorithm>

// A stretch of the visible text of a segment, end exclusive.
struct KaraokeTextRange {
    int start = 0;
    int end = 0;

    int length() const { return std::max(0, end - start); }
    bool operator==(const KaraokeTextRange &) const = default;
};

// The spoken chunk and its active word in the visible text; without words the word bounds are the chunk's.
struct KaraokeHighlightBounds {
    int chunkStart = 0;
    int chunkEnd = 0;
    int wordStart = 0;
    int wordEnd = 0;

    bool operator==(const KaraokeHighlightBounds &) const = default;
};
