#pragma once

#include <optional>

// Where the reader was in page mode: the saved page of the pagination current at the time, and the position of
// the first segment that page showed, which finds the page again once the pagination has changed.
struct BookPagePosition {
    int page = 0;
    std::optional<int> segmentPosition {};

    bool operator==(const BookPagePosition &) const = default;
};
