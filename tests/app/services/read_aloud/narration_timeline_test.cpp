/*
 * Feeds JSON text, time strings and small timelines to NarrationTimeline and checks the entries
 * and positions that come back. parse turns the differing shapes of a timeline into one entry
 * form, with parseTimeValue covering written times. preprocess then orders the entries and trims
 * overlaps, and findSegmentIndexByPosition looks a time up in the result, so the last test runs
 * them in that order.
 */
#include "app/services/read_aloud/narration_timeline.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(NarrationTimeline, EveryShapeOfTheFileGivesTheSameEntries)
{
    const QByteArray list = R"([{"index": 0, "start": 0, "end": 1.5}, {"index": 1, "start": 1.5, "end": 3}])";
    const QList<NarrationTimelineEntry> expected {{0, 0, 0, 0.0, 1.5, 1.5}, {1, 1, 1, 1.5, 3.0, 1.5}};
    for (const char *key : {"timeline", "segments", "data", "items", "entries", "timePoints"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(NarrationTimeline::parse("{\"" + QByteArray(key) + "\": " + list + "}"), expected);
    }
    EXPECT_EQ(NarrationTimeline::parse(list), expected);

    // These inputs give no entries and no exception. An object under "timeline" ends the search,
    // so the list under "data" beside it is not read, whereas a "data" that holds no list lets a
    // later key be tried.
    const struct {
        const char *name;
        QByteArray json;
    } empty[] = {
        {"noKnownKey", R"({"other": [{"index": 0}]})"},
        {"timelineNotAList", R"({"timeline": {"index": 0}, "data": [{"index": 0}]})"},
        {"dataNotAListIsSkipped", R"({"data": 3})"},
        {"notJson", "{oops"},
        {"scalar", "12"},
    };
    for (const auto &row : empty) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(NarrationTimeline::parse(row.json).isEmpty());
    }
    // A later list key is used when an earlier one holds no list.
    EXPECT_EQ(NarrationTimeline::parse(R"({"data": 3, "items": [{"index": 4}]})").size(), 1);
}

TEST(NarrationTimeline, ElementsAreStandardised)
{
    const QList<NarrationTimelineEntry> entries = NarrationTimeline::parse(R"([
        {"id": "7", "start": "0:03.2", "end": "0:05"},
        {"segmentIndex": 2, "startTime": 10},
        {"paragraph_index": 3},
        {"index": 4.5, "segment_id": 4, "beginTime": 1, "duration": 2.5},
        {"index": 5, "start_time": 3, "end_time": 4, "during_time": "x"},
        null,
        {"index": "abc"},
        {"index": -1, "start": 1},
        {"index": null, "id": 8, "begin": 6, "finish": 7},
        "text",
        {"index": 9, "start": "a word"}
    ])");
    // The second number is the place in the raw list, with rejected elements counted: places 5, 6,
    // 7 and 9 give no entry, so the last two rows keep 8 and 10. A missing end becomes start plus
    // 2 s (10 gives 12), a duration of 2.5 from 1 gives 3.5, and an unreadable during_time stays 0
    // although the ends are 1 s apart.
    const QList<NarrationTimelineEntry> expected {
        {7, 0, 7, 3.2, 5.0, 5.0 - 3.2},
        {2, 1, 2, 10.0, 12.0, 2.0},
        {3, 2, 3, 0.0, 2.0, 2.0},
        {4, 3, 4, 1.0, 3.5, 2.5},
        {5, 4, 5, 3.0, 4.0, 0.0},
        {8, 8, 8, 6.0, 7.0, 1.0},
        {9, 10, 9, 0.0, 2.0, 2.0},
    };
    ASSERT_EQ(entries.size(), expected.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].index, expected[i].index);
        EXPECT_EQ(entries[i].timelineIndex, expected[i].timelineIndex);
        EXPECT_EQ(entries[i].originalIndex, expected[i].originalIndex);
        EXPECT_DOUBLE_EQ(entries[i].startTime, expected[i].startTime);
        EXPECT_DOUBLE_EQ(entries[i].endTime, expected[i].endTime);
        EXPECT_DOUBLE_EQ(entries[i].duringTime, expected[i].duringTime);
    }
}

TEST(NarrationTimeline, TimeValuesReadInSeconds)
{
    // Fields are weighted by 60 from the right: 01:02:03.04 is 3600 + 120 + 3.04 = 3723.04. Text
    // that cannot be read gives 0, not an error.
    const struct {
        const char *name;
        QString text;
        double seconds;
    } rows[] = {
        {"decimal", u"12.75"_s, 12.75},
        {"hoursWithFraction", u"01:02:03.04"_s, 3723.04},
        {"commaFractionIsNotRead", u"00:00:01,500"_s, 0.0},
        {"minutesWithHalf", u"1:02.5"_s, 62.5},
        {"fractionCutToMilliseconds", u"1:02.1239"_s, 62.123},
        {"minutesOnly", u"0:05"_s, 5.0},
        {"word", u"soon"_s, 0.0},
        {"fourFields", u"1:2:3:4"_s, 0.0},
        {"badMinutes", u"x:05"_s, 0.0},
        {"notFinite", u"inf"_s, 0.0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(NarrationTimeline::parseTimeValue(row.text), row.seconds, 1e-9);
    }
}

TEST(NarrationTimeline, OverlapsAreTrimmedAndLookupsFindTheEntryOrTheNext)
{
    // The list starts out of order. After sorting by start, entry 0 (0 to 5) runs into entry 1 at
    // 4, so its end and duration both become 4.
    QList<NarrationTimelineEntry> timeline {
        {2, 0, 2, 10.0, 12.0, 2.0},
        {0, 1, 0, 0.0, 5.0, 5.0},
        {1, 2, 1, 4.0, 8.0, 4.0},
    };
    NarrationTimeline::preprocess(timeline);
    ASSERT_EQ(timeline.size(), 3);
    EXPECT_EQ(timeline[0].index, 0);
    EXPECT_DOUBLE_EQ(timeline[0].endTime, 4.0);
    EXPECT_DOUBLE_EQ(timeline[0].duringTime, 4.0);
    EXPECT_DOUBLE_EQ(timeline[1].endTime, 8.0); // the gap to 10 s is kept

    // The answers are places in the sorted list, and -1 means that no entry lies at or after the
    // time.
    const struct {
        const char *name;
        double seconds;
        int position;
    } rows[] = {
        {"inFirst", 1.0, 0},
        {"sharedEdgeMeetsTheLaterFirst", 4.0, 1},
        {"inSecond", 6.0, 1},
        {"gapGivesNext", 9.0, 2},
        {"beforeFirst", -1.0, 0},
        {"afterLast", 12.5, -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NarrationTimeline::findSegmentIndexByPosition(timeline, row.seconds), row.position);
    }
    EXPECT_EQ(NarrationTimeline::findSegmentIndexByPosition({}, 1.0), -1);
}

} // namespace
