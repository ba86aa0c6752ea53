/*
 * Covers the reader leaderboard and the reader's own insight figures, from JSON through
 * normalising and back to JSON. A board is read first, then normalizedForDisplay removes repeats,
 * sorts, cuts to the requested size and renumbers the rows. The present time is passed in as
 * microseconds, which makes the fallback times exact. The insight tests sit beside these because
 * the two types convert fractional counts differently.
 */
#include "app/models/progress/reader_insight.h"
#include "app/models/progress/reader_leaderboard.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kNowMicros = 1735689600000000; // 2025-01-01T00:00:00Z

ReaderLeaderboard boardOf(const char *text)
{
    return ReaderLeaderboard::fromJson(ordered_json::parse(text));
}

// Joins name and rank, as in "B:1", so that comparing one list checks the order, the dropped rows
// and the new ranks together.
QStringList namesOf(const ReaderLeaderboard &board)
{
    QStringList names;
    for (const ReaderLeaderboardItem &row : board.top)
        names << row.userName + u':' + QString::number(row.rank);
    return names;
}

TEST(ReaderLeaderboard, NormalisingDropsRepeatsAndNamelessRowsAndSortsForDisplay)
{
    // Ids are compared after trimming, so " u1 " repeats "u1" and the first row stays although the
    // second has more books. Rows without an id are matched by trimmed, lower-cased name. In the
    // tie both readers total five books and articles, and B's four articles beat A's two. In the
    // last row c comes after d and e, because its rank 1 sorts behind rows that carry no rank.
    const struct {
        const char *name;
        const char *top;
        QStringList shown;
    } rows[] = {
        {"sameUserIdKeepsTheFirst",
            R"([{"userId":"u1","userName":"A","booksDownloaded":2},{"userId":" u1 ","userName":"B","booksDownloaded":9}])",
            {u"A:1"_s}},
        {"blankIdAndNameDropped", R"([{"userId":" ","userName":"  "},{"userName":"C"}])", {u"C:1"_s}},
        {"namesWithoutIdsByLowerCase", R"([{"userName":"Aru"},{"userName":" aru "},{"userName":"Bek","xp":1}])",
            {u"Bek:1"_s, u"Aru:2"_s}},
        {"moreArticlesWinsATie",
            R"([{"userId":"a","userName":"A","booksDownloaded":3,"articlesRead":2},)"
            R"({"userId":"b","userName":"B","booksDownloaded":1,"articlesRead":4}])",
            {u"B:1"_s, u"A:2"_s}},
        {"thenBooksPercentXpRankName",
            R"([{"userId":"e","userName":"e","booksDownloaded":1},{"userId":"d","userName":"d","booksDownloaded":1},)"
            R"({"userId":"c","userName":"c","booksDownloaded":1,"rank":1},)"
            R"({"userId":"b","userName":"b","booksDownloaded":1,"xp":5},)"
            R"({"userId":"a","userName":"a","booksDownloaded":1,"averageReadPercent":"10.5"},)"
            R"({"userId":"z","userName":"z","booksDownloaded":2}])",
            {u"z:1"_s, u"a:2"_s, u"b:3"_s, u"d:4"_s, u"e:5"_s, u"c:6"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The joined string is a temporary that lives until the end of this statement, so the
        // pointer from c_str() stays valid while boardOf parses it.
        const ReaderLeaderboard board = boardOf((std::string(R"({"top":)") + row.top + "}").c_str());
        EXPECT_EQ(namesOf(board.normalizedForDisplay(7, kNowMicros)), row.shown);
    }
}

TEST(ReaderLeaderboard, TakeIsClampedAndMeFollowsItsKeptRow)
{
    // The xp falls from 100 to 41, which fixes the order. The server ranks start at 30, so a rank
    // that was not renumbered cannot be mistaken for a position on the screen.
    ordered_json top = ordered_json::array();
    for (int i = 0; i < 60; ++i)
        top.push_back({{"userId", "u" + std::to_string(i)}, {"userName", "N"}, {"xp", 100 - i}, {"rank", 30 + i}});
    // Builds a board from the shared rows and normalises it. A null `me` leaves the key out, and
    // the capitalised "Me" also exercises the second spelling.
    const auto normalized = [&top](const ordered_json &me, int take) {
        ordered_json board = {{"top", top}};
        if (!me.is_null())
            board["Me"] = me;
        return ReaderLeaderboard::fromJson(board).normalizedForDisplay(take, kNowMicros);
    };
    // The requested size is held between 1 and 50: 0 still shows one row, and 80 shows fifty of
    // the sixty.
    EXPECT_EQ(normalized(nullptr, 0).top.size(), 1);
    EXPECT_EQ(normalized(nullptr, 80).top.size(), 50);
    // The two iterators copy the first ten rows into a new array. Asking for seven of them checks
    // an ordinary cut, away from both limits.
    const ReaderLeaderboard ten = ReaderLeaderboard::fromJson({{"top", ordered_json(top.begin(), top.begin() + 10)}});
    const ReaderLeaderboard seven = ten.normalizedForDisplay(7, kNowMicros);
    ASSERT_EQ(seven.top.size(), 7);
    for (qsizetype i = 0; i < 7; ++i)
        EXPECT_EQ(seven.top[i].rank, i + 1);

    // Ranked 5th on the screen although the server said 34; a reader outside the rows keeps the server's rank.
    EXPECT_EQ(normalized({{"userId", "u4"}, {"rank", 34}}, 7).me->rank, 5);
    // The reader's own entry came without xp, so 96, which is 100 - 4, can only have been taken
    // from the row of u4.
    EXPECT_EQ(normalized({{"userId", "u4"}, {"rank", 34}}, 7).me->xp, 96);
    // u40 is on the board but beyond the seven rows kept, so there is no displayed rank to take
    // over.
    EXPECT_EQ(normalized({{"userId", "u40"}, {"rank", 70}}, 7).me->rank, 70);
    EXPECT_EQ(normalized({{"userName", " "}, {"rank", 70}}, 7).me->rank, 70);
    EXPECT_FALSE(normalized(nullptr, 7).me.has_value());
    // A `me` that is text and not an object is treated as absent and does not throw.
    EXPECT_FALSE(ReaderLeaderboard::fromJson({{"me", "u1"}}).me.has_value());
}

TEST(ReaderLeaderboard, TimesFallBackToNowAndTheRefreshPeriod)
{
    // Zero hours is no usable period and becomes 12, and the unreadable time becomes the present.
    // The next refresh is then 43,200,000,000 microseconds after it.
    const ReaderLeaderboard bare = boardOf(R"({"refreshEveryHours":0,"refreshedAtUtc":"not a time"})");
    EXPECT_EQ(bare.effectiveRefreshedAtUtcMicros(kNowMicros), kNowMicros);
    EXPECT_EQ(bare.effectiveNextRefreshAtUtcMicros(kNowMicros), kNowMicros + 12 * 3600LL * 1000000);
    // The fallbacks are written out as real values, so the stored text holds concrete times even
    // though the board had none.
    EXPECT_EQ(json::compact(bare.toJson(kNowMicros)),
        R"({"refreshEveryHours":12,"refreshedAtUtc":"2025-01-01T00:00:00.000Z",)"
        R"("nextRefreshAtUtc":"2025-01-01T12:00:00.000Z","totalParticipants":0,"top":[]})");

    // Exercises the capitalised keys along with loose values: the period is text, the participants
    // 41.5 round to 42, and the 7 in the list is skipped. The row that remains has an id but no
    // name, and the id is enough to keep it.
    const ReaderLeaderboard given = boardOf(R"({"RefreshEveryHours":"3","RefreshedAtUtc":"2024-12-31T20:00:00Z",)"
                                            R"("TotalParticipants":41.5,"Top":[{"UserId":"u","Medal":" gold "},7]})");
    const ReaderLeaderboard normalized = given.normalizedForDisplay(7, kNowMicros);
    EXPECT_EQ(normalized.refreshEveryHours, 3);
    // No next refresh was sent, so it is derived from the refresh time and not from the present:
    // 20:00 plus three hours is 23:00.
    EXPECT_EQ(json::formatIsoUtc(normalized.nextRefreshAtUtcMicros), u"2024-12-31T23:00:00.000Z"_s);
    EXPECT_EQ(normalized.totalParticipants, 42);
    ASSERT_EQ(normalized.top.size(), 1);
    EXPECT_EQ(normalized.top[0].medal, u"gold"_s);
    EXPECT_EQ(normalized.top[0].league, u"Bronze"_s);
    // What is written reads back as the same board.
    EXPECT_EQ(ReaderLeaderboard::fromJson(normalized.toJson(kNowMicros)), normalized);
    // A server's absurd period saturates instead of overflowing.
    EXPECT_EQ(boardOf(R"({"refreshEveryHours":9000000000000000000})").effectiveNextRefreshAtUtcMicros(kNowMicros),
        std::numeric_limits<qint64>::max());
}

TEST(ReaderInsight, CountsTruncateWhileLeaderboardCountsRound)
{
    // Fractions are cut toward zero, so 3.9 gives 3 and -2.7 gives -2. Text must hold a whole
    // number, hence "12" counts but "3.5" gives 0. A percentile may be fractional text; a missing
    // or unreadable one gives 0 with the flag off, and the flag is what tells that from a real 0.
    const struct {
        const char *name;
        const char *insight;
        qint64 fullReads;
        double percentile;
        bool hasPercentile;
    } rows[] = {
        {"textPercentile", R"({"fullReadsLast30Days":3.9,"percentileMoreThanReaders":" 42.5 "})", 3, 42.5, true},
        {"missingPercentile", R"({"FullReadsLast30Days":"12"})", 12, 0, false},
        {"unreadablePercentile", R"({"fullReadsLast30Days":"3.5","percentileMoreThanReaders":"many"})", 0, 0, false},
        {"integerPercentile", R"({"fullReadsLast30Days":-2.7,"PercentileMoreThanReaders":7})", -2, 7, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ReaderInsight insight = ReaderInsight::fromJson(ordered_json::parse(row.insight));
        EXPECT_EQ(insight.fullReadsLast30Days, row.fullReads);
        EXPECT_EQ(insight.percentileMoreThanReaders, row.percentile);
        EXPECT_EQ(insight.hasPercentileMoreThanReaders, row.hasPercentile);
    }
    // The same kind of fraction is rounded here, with halves going away from zero: 3.5 gives 4 and
    // -2.5 gives -3.
    EXPECT_EQ(ReaderLeaderboardItem::fromJson({{"booksDownloaded", 3.5}, {"xp", -2.5}}).booksDownloaded, 4);
    EXPECT_EQ(ReaderLeaderboardItem::fromJson({{"booksDownloaded", 3.5}, {"xp", -2.5}}).xp, -3);

    // The written flag is not read back: it is derived from the percentile again. Fixed fault: an unknown
    // percentile was written as 0 and came back from the cache as a known 0.
    const ReaderInsight stored = ReaderInsight::fromJson(ordered_json::parse(
        R"({"savedCount":2,"LikesCount":"5","motivationMessage":42,"hasPercentileMoreThanReaders":true})"));
    EXPECT_FALSE(stored.hasPercentileMoreThanReaders);
    EXPECT_EQ(stored.motivationMessage, u"42"_s);
    EXPECT_EQ(json::compact(stored.toJson()),
        R"({"fullReadsLast30Days":0,"percentileMoreThanReaders":null,"hasPercentileMoreThanReaders":false,)"
        R"("motivationMessage":"42","savedCount":2,"likesCount":5})");
    EXPECT_EQ(ReaderInsight::fromJson(stored.toJson()), stored);
    // A percentile of 0 is a known value. It must come back from its written form with the flag
    // still on, unlike the null written for an unknown one.
    const ReaderInsight known = ReaderInsight::fromJson({{"percentileMoreThanReaders", 0}});
    EXPECT_EQ(ReaderInsight::fromJson(known.toJson()), known);
    EXPECT_TRUE(known.hasPercentileMoreThanReaders);
}

} // namespace
