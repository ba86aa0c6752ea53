#pragma once

#include <QPointF>
#include <chrono>

// The edge swipe that leaves the reader in scroll mode: a quick, mostly horizontal move from the outer edge of
// the text's reading direction (the right edge for Cyrillic, the left for right-to-left Zaze).
struct ReaderBackSwipe {
    static constexpr double kEdge = 28;
    static constexpr double kMinTravel = 72;
    static constexpr double kMaxDrift = 56;
    static constexpr std::chrono::milliseconds kMaxDuration {800};

    bool pageMode = false;
    bool canPop = true;
    bool rightToLeft = false;
    double screenWidth = 0;

    bool shouldTrigger(QPointF delta, QPointF start, std::chrono::milliseconds duration) const;
};
