/*
 * Checks the lookup from a timeline entry to a segment's position in the list. rebuild files the
 * numbers found on segments, sentences and parts under the number plus one, so entry 4 finds
 * number 3. findHighlightedSegmentPosition builds on that index and answers -1 where there is no
 * entry or no match.
 */
#include "app/services/reader/reader_segment_index.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Segment indexedSegment(const char *json)
{
    return Segment::fromJson(ordered_json::parse(json));
}

} // namespace

TEST(ReaderSegmentIndex, FindsTimelineEntryFourThroughASegmentSentenceOrPartNumberedThree)
{
    const struct {
        const char *name;
        const char *segment;
    } rows[] = {
        {"segment", R"({"type":"paragraph","index":3,"text":"x"})"},
        {"sentence", R"({"type":"paragraph","index":-1,"sentences":[{"index":3,"text":"x"}]})"},
        {"part", R"({"type":"paragraph","parts":[{"index":3,"text":"x"}]})"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The segment under test comes third, behind a numbered and an unnumbered one, so the
        // expected 2 can only be its list position.
        const QList<Segment> segments {indexedSegment(R"({"type":"heading","index":0,"text":"h"})"),
            indexedSegment(R"({"type":"paragraph","text":"no number"})"), indexedSegment(row.segment)};
        ReaderSegmentIndex index;
        index.rebuild(segments);
        EXPECT_EQ(index.positionOf(4), 2);
        EXPECT_EQ(index.positionOf(0), std::nullopt); // index -1 adds no key
        EXPECT_EQ(ReaderSegmentIndex::findHighlightedSegmentPosition(index, segments, 4), 2);
        EXPECT_EQ(ReaderSegmentIndex::findHighlightedSegmentPosition(index, segments, 9), -1);
        EXPECT_EQ(ReaderSegmentIndex::findHighlightedSegmentPosition(index, segments, std::nullopt), -1);
    }
}

TEST(ReaderSegmentIndex, ASharedNumberMapsToTheLastSegment)
{
    const QList<Segment> segments {indexedSegment(R"({"type":"paragraph","index":5,"text":"a"})"),
        indexedSegment(R"({"type":"paragraph","index":5,"text":"b"})")};
    ReaderSegmentIndex index;
    index.rebuild(segments);
    // Both carry 5, looked up as 6; the later segment overwrites position 0 with 1.
    EXPECT_EQ(index.positionOf(6), 1);
}
