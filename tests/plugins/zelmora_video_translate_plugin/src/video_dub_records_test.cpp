/*
 * Pins down how the dubbing records read the server's JSON: which loosely typed values are
 * accepted, what fills a missing field, and which shapes are refused. The value readers come first
 * because the records show the same leniency, such as numbers and flags sent as text. Later tests
 * cover timing derived from a segment, the round trip through a record's own JSON, and the limit
 * on a long list.
 */
#include "app/utils/json/json.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_exceptions.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_status.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_json.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_segments.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_tools_manifest.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_voices.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;

namespace video_dub_records_test {
namespace {

ordered_json parsed(const char *text)
{
    return ordered_json::parse(text);
}

TEST(VideoDubValueReaders, ReadIntegersNumbersAndFlagsStrictly)
{
    // Whole numbers are accepted as numbers or as text, while a fraction gives 0 and is not
    // rounded or cut to 40. A flag is set by true, the number 1 or the exact text "true"; the text
    // "1" gives the integer 1 but leaves the flag false.
    const struct {
        const char *name;
        const char *value;
        qint64 integer;
        bool flag;
    } rows[] = {
        {"integer", "40", 40, false},
        {"integerText", "\"40\"", 40, false},
        {"fraction", "40.5", 0, false},
        {"fractionText", "\"12.5\"", 0, false},
        {"one", "1", 1, true},
        {"oneText", "\"1\"", 1, false},
        {"trueText", "\"true\"", 0, true},
        {"capitalTrue", "\"True\"", 0, false},
        {"true", "true", 0, true},
        {"null", "null", 0, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ordered_json value = parsed(row.value);
        EXPECT_EQ(videoDubJson::toInt(&value), row.integer);
        EXPECT_EQ(videoDubJson::toBool(&value), row.flag);
    }
    // A null pointer reads the same as a JSON null, so a caller can pass the result of a failed
    // lookup.
    EXPECT_EQ(videoDubJson::toInt(nullptr), 0);
    EXPECT_FALSE(videoDubJson::toBool(nullptr));
    const ordered_json text = "12.5";
    EXPECT_DOUBLE_EQ(videoDubJson::toDouble(&text), 12.5);
}

TEST(VideoDubJobStatus, ReadsPausingWithTextProgressAndDropsFractions)
{
    const VideoDubJobStatus pausing = VideoDubJobStatus::fromJson(
        parsed(R"({"jobId":"j1","status":"Pausing","progress":"40","hasAudio":"true","dubbingAvailable":1})"));
    // "Pausing" already counts as paused, before any final state is reported.
    EXPECT_TRUE(pausing.isPaused());
    EXPECT_FALSE(pausing.isCompleted());
    EXPECT_EQ(pausing.progress, 40);
    EXPECT_TRUE(pausing.hasAudio);
    EXPECT_TRUE(pausing.dubbingAvailable);

    const VideoDubJobStatus fraction
        = VideoDubJobStatus::fromJson(parsed(R"({"status":"completed","progress":40.5,"hasAudio":"1"})"));
    EXPECT_EQ(fraction.progress, 0);
    EXPECT_FALSE(fraction.hasAudio);
    EXPECT_FALSE(fraction.isCompleted()); // the comparison keeps case
}

TEST(DubSegment, DerivesExpandedTimingAndTheDubbedEnd)
{
    // The first five values are source start, source end, dubbed start, dubbed end and dubbed
    // audio length, in milliseconds. A positive audio length takes precedence over the dubbed end:
    // 1000 + 3000 gives 4000, not 2500. Without one the dubbed end is used, but never earlier than
    // the dubbed start, so 900 becomes 1000. Expanded timing needs a source span and a dubbed
    // length, yet not a longer one: 1500 ms against 2000 still counts.
    const struct {
        const char *name;
        DubSegment segment;
        bool expanded;
        qint64 dubbedEnd;
    } rows[] = {
        {"noDubbedLength", {0, 2000, 1000, 1000, 0, {}, {}}, false, 1000},
        {"dubbedEndBeforeStart", {0, 2000, 1000, 900, 0, {}, {}}, false, 1000},
        {"dubbedSpan", {0, 2000, 1000, 2500, 0, {}, {}}, true, 2500},
        {"durationWins", {0, 2000, 1000, 2500, 3000, {}, {}}, true, 4000},
        {"noSourceSpan", {2000, 2000, 1000, 2500, 0, {}, {}}, false, 2500},
        // A server's times past what the type holds end at its largest value instead of wrapping round.
        {"endPastTheLargestTime", {0, 2000, 9'000'000'000'000'000'000, 0, 9'000'000'000'000'000'000, {}, {}}, true,
            std::numeric_limits<qint64>::max()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.segment.hasExpandedTiming(), row.expanded);
        EXPECT_EQ(row.segment.effectiveDubbedEndMs(), row.dubbedEnd);
    }
}

TEST(VideoDubSegments, RoundTripsThroughItsOwnJsonAndSkipsItemsThatAreNoObjects)
{
    // The bare 7 is skipped and the two objects stay, even the one holding nothing but an index.
    // The total is read from its own field, so it is 3 while the list has 2.
    const VideoDubSegments manifest = VideoDubSegments::fromJson(parsed(R"({"jobId":"j1","totalCount":"3",
        "readyCount":1,"extra":true,"segments":[7,{"index":2,"startMs":100,"endMs":900,"dubbedStartMs":"120",
        "dubbedEndMs":1000,"audioDurationMs":880,"sampleRate":24000,"speaker":"A","emotion":"calm","voice":"Kore",
        "sourceText":"hi","translatedText":"сәлем","ready":"true"},{"index":3}]})"));
    ASSERT_EQ(manifest.segments.size(), 2);
    EXPECT_EQ(manifest.totalCount, 3);
    const VideoDubSegmentArtifact &first = manifest.segments.first();
    EXPECT_EQ(first.dubbedStartMs, 120);
    EXPECT_TRUE(first.ready);
    EXPECT_EQ(first.speakerGender, u"unknown"_s);
    EXPECT_EQ(manifest.segments.last().speakerGender, u"unknown"_s);

    const ordered_json written = first.toJson();
    // Comparing the text also fixes the key order, and shows that "120" and "true" are written
    // back as a number and a boolean.
    EXPECT_EQ(json::compact(written),
        R"({"index":2,"startMs":100,"endMs":900,"dubbedStartMs":120,"dubbedEndMs":1000,"audioDurationMs":880,)"
        R"("sampleRate":24000,"speaker":"A","speakerGender":"unknown","emotion":"calm","voice":"Kore",)"
        R"("sourceText":"hi","translatedText":"сәлем","ready":true})");
    EXPECT_EQ(VideoDubSegmentArtifact::fromJson(written), first);
    const VideoDubSegments again = VideoDubSegments::fromJson(manifest.toJson());
    EXPECT_EQ(again.segments, manifest.segments);
    EXPECT_EQ(again.jobId, u"j1"_s);

    // The audio length is carried over under another name, and it is what decides the dubbed end
    // on the timeline.
    const DubSegment timeline = first.toTimelineSegment();
    EXPECT_EQ(timeline.dubbedAudioDurationMs, 880);
    EXPECT_EQ(timeline.translatedText, u"сәлем"_s);
}

TEST(VideoDubRecords, FillDefaultsAndRefuseAListOfAnotherKind)
{
    const VideoDubVoices voices = VideoDubVoices::fromJson(parsed(R"({"voices":[{"name":"Puck"},{"label":"x"}]})"));
    // The default applies even though the list holds no voice of that name.
    EXPECT_EQ(voices.defaultVoice, u"Kore"_s);
    ASSERT_EQ(voices.voices.size(), 2);
    // A missing label falls back to the name, but a missing name stays empty and is not taken from
    // the label.
    EXPECT_EQ(voices.voices[0].label, u"Puck"_s);
    EXPECT_EQ(voices.voices[1].name, QString());
    // A list of 100,000 voices is read no further than the page offers.
    std::string many = R"({"voices":[)";
    for (int i = 0; i < 100000; ++i)
        many += (i ? R"(,{"name":"v)" : R"({"name":"v)") + std::to_string(i) + R"("})";
    many += "]}";
    const VideoDubVoices offered = VideoDubVoices::fromJson(parsed(many.c_str()));
    ASSERT_EQ(offered.voices.size(), VideoDubVoices::kMostVoices);
    // The names start at v0, so ending at v63 means the first 64 are kept in their order.
    EXPECT_EQ(offered.voices.last().name, u"v63"_s);

    const VideoDubToolsManifest tools = VideoDubToolsManifest::fromJson(parsed("{}"));
    EXPECT_EQ(tools.version, u"1.0.0"_s);
    EXPECT_TRUE(tools.artifacts.isEmpty());

    // An object where the list belongs is an error and is not read as an empty list, so a
    // malformed reply cannot pass for a job without segments.
    EXPECT_THROW(VideoDubSegments::fromJson(parsed(R"({"segments":{"index":1}})")), VideoDubUnavailableException);
}

} // namespace
} // namespace video_dub_records_test
