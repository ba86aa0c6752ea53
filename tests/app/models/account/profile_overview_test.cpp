/*
 * Checks how ProfileOverview turns loosely typed JSON into counts and optional quotas, and how it
 * writes them out again. The first test feeds single replies to fromJson; the second compares the
 * written text and then sends it through fromJson once more.
 */
#include "app/models/account/profile_overview.h"

#include <gtest/gtest.h>

TEST(ProfileOverview, ReadsNumbersUnderEitherSpellingAndInAnyForm)
{
    // Null under one spelling falls through to the other. Text is trimmed before it is read, and
    // halves move away from zero, so 2.5 gives 3 and -2.5 gives -3. An unreadable count becomes 0,
    // but an unreadable quota stays empty, so it cannot pass for a limit of zero.
    const struct {
        const char *name;
        const char *json;
        qint64 likedCount;
        std::optional<qint64> deepSeekLimit;
    } rows[] = {
        {"snakeTwinWhenCamelIsNull", R"({"liked_count":"3","likedCount":null})", 3, std::nullopt},
        {"realRoundsHalfAwayFromZero", R"({"likedCount":2.5})", 3, std::nullopt},
        {"negativeHalf", R"({"likedCount":-2.5})", -3, std::nullopt},
        {"unreadableTextIsZero", R"({"likedCount":"abc"})", 0, std::nullopt},
        {"trimmedText", R"({"likedCount":" 12 ","deepSeekLimit":" 20 "})", 12, 20},
        {"unreadableQuotaIsNone", R"({"deepSeekLimit":"abc"})", 0, std::nullopt},
        {"snakeQuota", R"({"deep_seek_limit":7.4})", 0, 7},
        {"boolIsNothing", R"({"likedCount":true,"deepSeekLimit":false})", 0, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ProfileOverview overview = ProfileOverview::fromJson(ordered_json::parse(row.json));
        EXPECT_EQ(overview.likedCount, row.likedCount);
        EXPECT_EQ(overview.deepSeekLimit, row.deepSeekLimit);
    }
}

TEST(ProfileOverview, WritesTheEightKeysInOrderAndReadsThemBack)
{
    ProfileOverview overview;
    overview.purchasedCourseCount = 1;
    overview.purchasedBookCount = 2;
    overview.readingBookCount = 1;
    overview.likedCount = 4;
    overview.favoritedCount = 5;
    // Unset quotas are written as null and not left out.
    EXPECT_EQ(overview.toJson().dump(),
        R"({"purchasedCourseCount":1,"purchasedBookCount":2,"readingBookCount":1,"likedCount":4,"favoritedCount":5,)"
        R"("deepSeekLimit":null,"deepSeekRemaining":null,"deepSeekRaw":null})");
    overview.deepSeekLimit = 20;
    overview.deepSeekRemaining = 7;
    // Kept as received: the text "7" inside must not become a number.
    overview.deepSeekRaw = ordered_json::parse(R"({"limit":20,"remainingRequests":"7"})");
    EXPECT_EQ(ProfileOverview::fromJson(overview.toJson()), overview);
    // The raw reply is taken only as an object.
    EXPECT_FALSE(ProfileOverview::fromJson(ordered_json::parse(R"({"deepSeekRaw":[1]})")).deepSeekRaw);
}
