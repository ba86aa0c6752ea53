#pragma once

#include <chrono>
#include <optional>

// Where the scroll view of the reader is and how far it reaches.
struct ReaderScrollMetrics {
    double pixels = 0;
    double maxExtent = 0;
    double viewportHeight = 0;
};

// The reader's scroll view as the reading-place logic moves it; the screen implements it over its widget.
class ReaderScrollPort {
public:
    virtual ~ReaderScrollPort() = default;
    // None while no view is attached or laid out.
    virtual std::optional<ReaderScrollMetrics> metrics() const = 0;
    virtual void jumpTo(double offset) = 0;
    // Eases out (cubic) to the offset; not awaited.
    virtual void animateTo(double offset, std::chrono::milliseconds duration) = 0;
};
