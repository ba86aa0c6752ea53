/*
 * Decides from a finished drag's start, movement and duration whether it counts as the back swipe.
 */
#include "app/services/reader/reader_back_swipe.h"

#include <cmath>

bool ReaderBackSwipe::shouldTrigger(QPointF delta, QPointF start, std::chrono::milliseconds duration) const
{
    // Horizontal drags turn pages in page mode.
    if (pageMode || !canPop || duration > kMaxDuration)
        return false;
    if (std::abs(delta.y()) > kMaxDrift || std::abs(delta.x()) <= std::abs(delta.y()))
        return false;
    if (rightToLeft)
        return start.x() <= kEdge && delta.x() >= kMinTravel;
    // With a width of 400, a swipe must start at 372 or beyond and move at least 72 to the left.
    return start.x() >= screenWidth - kEdge && delta.x() <= -kMinTravel;
}
