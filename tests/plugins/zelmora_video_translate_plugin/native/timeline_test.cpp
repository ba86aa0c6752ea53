/*
 * Checks the two steps that turn a timeline from the channel into a plan for the video. The first
 * reads loosely typed values into segments measured in milliseconds; the second takes such
 * segments and the source's length in microseconds and returns pieces that cover the source from
 * start to end. Each step is driven by a table of named rows, and the comparison operators defined
 * here let whole lists be compared at once.
 */
#include "plugins/zelmora_video_translate_plugin/native/timeline.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
// Takes encodable values rather than numbers so that a row can put text, a bool or NaN in a single
// field.
EncodableMap segmentMap(
    EncodableValue sourceStart, EncodableValue sourceEnd, EncodableValue outputStart, EncodableValue outputEnd)
{
    return EncodableMap {{"sourceStartMs", std::move(sourceStart)}, {"sourceEndMs", std::move(sourceEnd)},
        {"outputStartMs", std::move(outputStart)}, {"outputEndMs", std::move(outputEnd)}};
}
} // namespace

// Outside the anonymous namespace, so that the standard containers' comparisons find them.
bool operator==(const TimelineSegment &a, const TimelineSegment &b)
{
    return a.sourceStartMs == b.sourceStartMs && a.sourceEndMs == b.sourceEndMs && a.outputStartMs == b.outputStartMs
        && a.outputEndMs == b.outputEndMs;
}

bool operator==(const TimelinePiece &a, const TimelinePiece &b)
{
    return a.sourceStartUs == b.sourceStartUs && a.sourceEndUs == b.sourceEndUs && a.outputLengthUs == b.outputLengthUs;
}

// GoogleTest finds this by the argument's type, so a failed comparison prints the three numbers
// instead of raw bytes.
void PrintTo(const TimelinePiece &piece, std::ostream *out)
{
    *out << "{" << piece.sourceStartUs << ", " << piece.sourceEndUs << ", " << piece.outputLengthUs << "}";
}

TEST(ParseTimeline, KeepsWholeItemsAndDropsTheRest)
{
    const EncodableMap good = segmentMap(1000, 3000, 1000, 4000);
    EncodableMap missingKey = good;
    missingKey.erase(EncodableValue("outputEndMs"));
    EncodableMap withIntKey = good;
    // All four needed keys are still present; the integer key alone makes the map unacceptable.
    withIntKey.emplace(EncodableValue(7), EncodableValue(1));
    // Faults have two levels. An item that is no map, or a map with a key that is not text,
    // empties the whole list, even when a good item came first. A missing, non-numeric or NaN
    // field drops just that item. Fractions are cut toward zero, so 1000.7 becomes 1000 and -2.9
    // becomes -2.
    const struct {
        const char *name;
        EncodableValue value;
        std::vector<TimelineSegment> expected;
    } rows[] = {
        {"absent", EncodableValue(), {}},
        {"notAList", EncodableValue(good), {}},
        {"integers", EncodableList {good}, {{1000, 3000, 1000, 4000}}},
        {"floatsAreCutTowardZero", EncodableList {segmentMap(0.0, 1000.7, -2.9, 1500.9)}, {{0, 1000, -2, 1500}}},
        {"nonMapItemEmptiesAll", EncodableList {good, EncodableValue(5)}, {}},
        {"mapWithNonTextKeyEmptiesAll", EncodableList {good, withIntKey}, {}},
        {"textValueIsDropped", EncodableList {segmentMap("1000", 3000, 1000, 4000), good}, {{1000, 3000, 1000, 4000}}},
        {"missingKeyIsDropped", EncodableList {missingKey}, {}},
        {"boolIsNoNumber", EncodableList {segmentMap(true, 3000, 1000, 4000)}, {}},
        {"nanIsDropped", EncodableList {segmentMap(std::nan(""), 3000, 1000, 4000)}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseTimeline(row.value), row.expected);
    }
}

TEST(PlanTimeline, CoversTheSourceInOrderWithEachSegmentAtItsDubbedLength)
{
    // Segments are in milliseconds and pieces in microseconds, so 1000 in a segment is 1'000'000
    // in a piece.
    constexpr std::int64_t kTenSeconds = 10'000'000;
    const struct {
        const char *name;
        // Only the difference of the two output times matters. In the worked example the second
        // segment asks for 7000 to 7500, yet the pieces before it add up to 6 s, so it begins
        // there and lasts 500 ms.
        std::vector<TimelineSegment> segments;
        // Gaps and the tail keep their own length. A segment that overlaps an earlier one starts
        // where that one ended but keeps its full target: 2000 to 4000 after 1000 to 3000 leaves
        // one second of source, played over 3 s. A segment cut at the source's end keeps its
        // target in the same way.
        std::vector<TimelinePiece> expected;
    } rows[] = {
        {"none", {}, {{0, kTenSeconds, kTenSeconds}}},
        {"workedExample", {{1000, 3000, 1000, 4000}, {5000, 6000, 7000, 7500}},
            {{0, 1'000'000, 1'000'000}, {1'000'000, 3'000'000, 3'000'000}, {3'000'000, 5'000'000, 2'000'000},
                {5'000'000, 6'000'000, 500'000}, {6'000'000, kTenSeconds, 4'000'000}}},
        {"outOfOrderAppliesInSourceOrder", {{5000, 6000, 7000, 7500}, {1000, 3000, 1000, 4000}},
            {{0, 1'000'000, 1'000'000}, {1'000'000, 3'000'000, 3'000'000}, {3'000'000, 5'000'000, 2'000'000},
                {5'000'000, 6'000'000, 500'000}, {6'000'000, kTenSeconds, 4'000'000}}},
        {"emptyRangesHaveNoEffect", {{3000, 3000, 0, 100}, {3000, 4000, 500, 500}}, {{0, kTenSeconds, kTenSeconds}}},
        {"whollyInsideAddsNothing", {{1000, 5000, 0, 2000}, {2000, 3000, 0, 9000}},
            {{0, 1'000'000, 1'000'000}, {1'000'000, 5'000'000, 2'000'000}, {5'000'000, kTenSeconds, 5'000'000}}},
        {"partlyCoveredKeepsItsFullTarget", {{1000, 3000, 0, 2000}, {2000, 4000, 0, 3000}},
            {{0, 1'000'000, 1'000'000}, {1'000'000, 3'000'000, 2'000'000}, {3'000'000, 4'000'000, 3'000'000},
                {4'000'000, kTenSeconds, 6'000'000}}},
        {"beyondTheEndLeavesTheTail", {{12000, 13000, 0, 5000}}, {{0, kTenSeconds, kTenSeconds}}},
        {"pastTheEndIsCutAndNoTailFollows", {{8000, 12000, 0, 1000}},
            {{0, 8'000'000, 8'000'000}, {8'000'000, kTenSeconds, 1'000'000}}},
        {"negativeStartIsTheCursor", {{-500, 1000, 0, 3000}},
            {{0, 1'000'000, 3'000'000}, {1'000'000, kTenSeconds, 9'000'000}}},
        {"sameSpanIsKept", {{1000, 2000, 0, 1000}},
            {{0, 1'000'000, 1'000'000}, {1'000'000, 2'000'000, 1'000'000}, {2'000'000, kTenSeconds, 8'000'000}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(planTimeline(row.segments, kTenSeconds), row.expected);
    }
}

TEST(PlanTimeline, EqualStartsKeepTheirGivenOrder)
{
    // The first given takes the shared stretch; the second keeps only what follows it.
    const auto pieces = planTimeline({{1000, 2000, 0, 4000}, {1000, 3000, 0, 500}}, 5'000'000);
    // The lead-in, the two segments and the tail from 3 s to 5 s; fatal because the lines below
    // index into the list.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[1], (TimelinePiece {1'000'000, 2'000'000, 4'000'000}));
    EXPECT_EQ(pieces[2], (TimelinePiece {2'000'000, 3'000'000, 500'000}));
}
