/*
 * Tests three article records: the memory of a single action, and the entries of the liked and
 * saved lists. Each is built with fromJson from loose input and, for most cases, written back with
 * toJson to pin the exact output. Progress may come from metadata under several names, and times
 * are normalized to UTC. The records differ in places: the list entries trim their ids, the action
 * memory does not.
 */
#include "app/models/articles/article_action_memory.h"
#include "app/models/articles/liked_article_entry.h"
#include "app/models/articles/saved_article_entry.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The id and action are fixed filler, so a row's outcome depends on its metadata alone.
ArticleActionMemory memoryWithMetadata(const char *metadata)
{
    return ArticleActionMemory::fromJson(
        ordered_json {{"articleId", "a"}, {"action", "open"}, {"metadata", ordered_json::parse(metadata)}});
}

TEST(ArticleActionMemory, ReadsProgressFromTheMetadataUnderItsAliases)
{
    // Percentages are rounded and held within 0 to 100, so 140 gives 100 and "-5" gives 0. A null
    // alias passes on to the next one, but an unreadable value ends the search: "abc" yields
    // nothing although percent holds 30. Seconds round as a number, 12.7 to 13, yet the text
    // "12.7" is unreadable.
    const struct {
        const char *name;
        const char *metadata;
        std::optional<qint64> percent;
        std::optional<qint64> seconds;
    } rows[] = {
        {"percentAboveHundred", R"({"percent":140})", 100, std::nullopt},
        {"negativeText", R"({"readPercent":"-5"})", 0, std::nullopt},
        {"halfRoundsUp", R"({"readPercent":45.5,"readSeconds":12.7})", 46, 13},
        {"snakeCaseText", R"({"progress_percentage":" 70 ","seconds":"9"})", 70, 9},
        {"nullFallsThrough", R"({"readPercent":null,"percent":30,"readSeconds":null,"read_seconds":4})", 30, 4},
        {"unreadableStops", R"({"readPercent":"abc","percent":30,"readSeconds":"12.7"})", std::nullopt, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ArticleActionMemory memory = memoryWithMetadata(row.metadata);
        EXPECT_EQ(memory.readPercent(), row.percent);
        EXPECT_EQ(memory.readSeconds(), row.seconds);
    }
    const ArticleActionMemory segments = memoryWithMetadata(R"({"read_segments":3,"totalSegments":"12"})");
    EXPECT_EQ(segments.readSegments(), 3);
    EXPECT_EQ(segments.totalSegments(), 12);
    // A record without metadata must answer with no value, not with 0.
    EXPECT_EQ(ArticleActionMemory {}.readPercent(), std::nullopt);
}

TEST(ArticleActionMemory, WritesTheEpochAndOnlyMetadataThatHoldsSomething)
{
    const ArticleActionMemory bare = ArticleActionMemory::fromJson(
        ordered_json::parse(R"({"articleId":" a ","action":"like","articleTitle":" T ","metadata":{}})"));
    EXPECT_EQ(bare.articleId, u" a "_s); // not trimmed, unlike the list entries
    // A missing time is written as the epoch and a missing reason as null, while empty metadata is
    // left out altogether.
    EXPECT_EQ(json::compact(bare.toJson()),
        R"({"articleId":" a ","action":"like","articleTitle":" T ","reason":null,)"
        R"("happenedAtUtc":"1970-01-01T00:00:00.000Z"})");

    const ordered_json full = ordered_json::parse(R"({"articleId":"a","action":"share","articleTitle":"T",)"
                                                  R"("reason":"button","happenedAtUtc":"2025-03-01T08:15:30.250Z",)"
                                                  R"("metadata":{"readPercent":80,"script":"zaze"}})");
    EXPECT_EQ(ArticleActionMemory::fromJson(full).toJson(), full);
    // The +05:00 offset is taken off, turning 13:15 into 08:15. Microseconds survive in six
    // digits, although a time in whole milliseconds is written with three. Metadata that is a list
    // is dropped.
    const ordered_json micros = ArticleActionMemory::fromJson(
        ordered_json::parse(R"({"happenedAtUtc":"2025-03-01T13:15:30.250001+05:00","metadata":[1]})"))
                                    .toJson();
    EXPECT_EQ(micros["happenedAtUtc"], "2025-03-01T08:15:30.250001Z");
    EXPECT_FALSE(micros.contains("metadata"));
}

TEST(ArticleActionMemory, LabelsKnownActionsOnly)
{
    // An action without a label comes back unchanged. Matching is case-sensitive, so "Open" is not
    // "open".
    const struct {
        QString action;
        QString label;
    } rows[] = {
        {u"open"_s, u"Оқылды"_s},
        {u"like"_s, u"Ұнатылды"_s},
        {u"dislike"_s, u"Ұнатудан алынды"_s},
        {u"save"_s, u"Сақталды"_s},
        {u"unsave"_s, u"Сақтаудан алынды"_s},
        {u"share"_s, u"Бөлісілді"_s},
        {u"view"_s, u"view"_s},
        {u"Open"_s, u"Open"_s},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ArticleActionMemory {.action = row.action}.actionLabel(), row.label);
}

TEST(ArticleListEntries, ReadTrimmedIdsAndProgressFromTheTopOrTheMetadata)
{
    // With no readPercent at the top, the metadata supplies it: 55.4 becomes 55. The output gains
    // the rounded field, and the metadata keeps its original number.
    const LikedArticleEntry liked = LikedArticleEntry::fromJson(ordered_json::parse(
        R"({"articleId":" a1 ","articleTitle":" Абай ","likedAtUtc":"2025-01-02T03:04:05Z","metadata":{"percent":55.4}})"));
    EXPECT_EQ(liked.articleId, u"a1"_s);
    EXPECT_EQ(liked.articleTitle, u"Абай"_s);
    EXPECT_EQ(liked.readPercent, 55);
    EXPECT_EQ(json::compact(liked.toJson()),
        R"({"articleId":"a1","articleTitle":"Абай","likedAtUtc":"2025-01-02T03:04:05.000Z","readPercent":55,)"
        R"("metadata":{"percent":55.4}})");

    // A readPercent that is present but unreadable blocks the 20 in the metadata, and the key is
    // then missing from the output.
    const LikedArticleEntry unreadable = LikedArticleEntry::fromJson(
        ordered_json::parse(R"({"articleId":"a","readPercent":"abc","metadata":{"percent":20}})"));
    EXPECT_EQ(unreadable.readPercent, std::nullopt);
    EXPECT_EQ(json::compact(unreadable.toJson()),
        R"({"articleId":"a","articleTitle":"","likedAtUtc":"1970-01-01T00:00:00.000Z","metadata":{"percent":20}})");

    // Progress given as text is capped like a number, 140 to 100, and an unreadable date falls
    // back to the epoch.
    const SavedArticleEntry saved = SavedArticleEntry::fromJson(
        ordered_json::parse(R"({"articleId":"s","readPercent":"140","savedAtUtc":"nonsense","metadata":{}})"));
    EXPECT_EQ(saved.readPercent, 100);
    EXPECT_EQ(json::compact(saved.toJson()),
        R"({"articleId":"s","articleTitle":"","savedAtUtc":"1970-01-01T00:00:00.000Z","readPercent":100})");
}

} // namespace
