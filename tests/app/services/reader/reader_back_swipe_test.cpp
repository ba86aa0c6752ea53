#include "app/services/reader/reader_back_swipe.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ReaderBackSwipe, LeavesOnlyOnAQuickEdgeSwipeInScrollMode)
{
    const struct {
        const char *name;
        bool rightToLeft;
        bool pageMode;
        QPointF start;
        QPointF delta;
        std::chrono::milliseconds duration;
        bool leaves;
    } rows[] = {
        {"fromRightEdge", false, false, {372, 300}, {-72, 10}, 300ms, true},
        {"thirtyFromEdge", false, false, {370, 300}, {-100, 0}, 300ms, false},
        {"tooShort", false, false, {390, 300}, {-71, 0}, 300ms, false},
        {"tooMuchDrift", false, false, {390, 300}, {-120, 57}, 300ms, false},
        {"driftAtLimit", false, false, {390, 300}, {-120, 56}, 300ms, true},
        {"tooSlow", false, false, {390, 300}, {-120, 0}, 900ms, false},
        {"atDurationLimit", false, false, {390, 300}, {-120, 0}, 800ms, true},
        {"pageMode", false, true, {390, 300}, {-120, 0}, 300ms, false},
        {"zazeFromLeftEdge", true, false, {28, 300}, {72, 0}, 300ms, true},
        {"zazeFromRightEdge", true, false, {390, 300}, {-120, 0}, 300ms, false},
        {"cyrillicFromLeftEdge", false, false, {10, 300}, {120, 0}, 300ms, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ReaderBackSwipe swipe {row.pageMode, true, row.rightToLeft, 400};
        EXPECT_EQ(swipe.shouldTrigger(row.delta, row.start, row.duration), row.leaves);
    }
    const ReaderBackSwipe rootScreen {false, false, false, 400};
    EXPECT_FALSE(rootScreen.shouldTrigger({-120, 0}, {390, 300}, 300ms));
}
