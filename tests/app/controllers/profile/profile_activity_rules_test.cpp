/*
 * Checks the functions that turn a reader's insight, leaderboard place and activity counts into
 * the percentages, labels and counters of the profile. Small builders set just the fields a rule
 * reads, and shown turns an optional percentage into its display text, so one table row can expect
 * either a text or nothing. The cases mostly pin which source wins when several have a figure: the
 * leaderboard place before the insight, and the device's own actions before the server's figures.
 */
#include "app/controllers/profile/profile_activity_rules.h"
#include "app/services/account/profile_collections.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;
using namespace ProfileActivityRules;

namespace {

// A rank or total of 0 passed here makes a board without a usable place, which the percentile has
// to refuse.
ReaderLeaderboard boardWithPlace(qint64 rank, qint64 total)
{
    ReaderLeaderboard board;
    board.totalParticipants = total;
    ReaderLeaderboardItem me;
    me.rank = rank;
    me.userId = u"u1"_s;
    board.me = me;
    return board;
}

// The flag is set with the value, so a 0 or a NaN counts as a figure that is present, not as a
// missing one.
ReaderInsight insightWithPercentile(double value)
{
    ReaderInsight insight;
    insight.percentileMoreThanReaders = value;
    insight.hasPercentileMoreThanReaders = true;
    return insight;
}

// Keeps a hidden percentage (nullopt) apart from a zero that is shown as "0%".
std::optional<QString> shown(std::optional<double> percent)
{
    return percent ? std::optional<QString>(formatPercentileValue(*percent)) : std::nullopt;
}

// The percentage is the share of participants placed below the reader, (total - rank) / total:
// third of ten gives 7/10 = 70%. A lone reader would get 0 that way, yet the row expects 100%.
TEST(ProfileReaderPercentile, ALeaderboardPlaceWinsAndIsShownEvenAtZero)
{
    const struct {
        const char *name;
        qint64 rank;
        qint64 total;
        QString percent;
    } rows[] = {
        {"onlyReader", 1, 1, u"100%"_s},
        {"thirdOfTen", 3, 10, u"70%"_s},
        {"lastOfTen", 10, 10, u"0%"_s},
        {"secondOfThree", 2, 3, u"33.3%"_s},
        {"nearTheEnd", 995, 1000, u"0.5%"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The insight's 90 % loses to the place, and reads do not hide a 0 from the board.
        EXPECT_EQ(shown(resolveReaderPercentile(insightWithPercentile(90), boardWithPlace(row.rank, row.total), 5)),
            row.percent);
    }
    // No place can be worked out without a positive rank and a positive total.
    EXPECT_FALSE(resolvePercentileFromLeaderboard(boardWithPlace(0, 10)));
    EXPECT_FALSE(resolvePercentileFromLeaderboard(boardWithPlace(1, 0)));
    EXPECT_FALSE(resolvePercentileFromLeaderboard(ReaderLeaderboard {}));
}

TEST(ProfileReaderPercentile, TheInsightIsNormalisedAndItsZeroShowsOnlyToReadersWithoutReads)
{
    // The scale is judged from the size: 0.42 is a fraction, 42 a percentage, 4200 hundredths of a
    // percent, and 1 counts as the fraction for 100%. 250000 / 100 = 2500 is cut to 100, while
    // negative values and NaN become 0. That 0 is then hidden as soon as there are reads.
    const struct {
        const char *name;
        double value;
        qint64 reads;
        std::optional<QString> percent;
    } rows[] = {
        {"fraction", 0.42, 3, u"42%"_s},
        {"hundredths", 4200, 3, u"42%"_s},
        {"percent", 42, 3, u"42%"_s},
        {"one", 1, 3, u"100%"_s},
        {"tooLarge", 250000, 3, u"100%"_s},
        {"negativeWithoutReads", -5, 0, u"0%"_s},
        {"negativeWithReads", -5, 3, std::nullopt},
        {"zeroWithReads", 0, 3, std::nullopt},
        {"notANumber", std::numeric_limits<double>::quiet_NaN(), 0, u"0%"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            shown(resolveReaderPercentile(insightWithPercentile(row.value), std::nullopt, row.reads)), row.percent);
    }
}

TEST(ProfileReaderPercentile, AMotivationMessageStandsInForAMissingPercentile)
{
    // This insight has no percentile set, so the number is read from the message. A decimal comma
    // and a space before the percent sign are accepted.
    ReaderInsight insight;
    insight.motivationMessage = u"  Сіз оқырмандардың 37,5 % алдындасыз "_s;
    EXPECT_EQ(shown(resolveReaderPercentile(insight, std::nullopt, 4)), u"37.5%"_s);
    EXPECT_EQ(extractPercentFromMessage(u"12.25%"_s), 12.25);
    EXPECT_FALSE(extractPercentFromMessage(u"пайыз жоқ"_s));
    EXPECT_FALSE(extractPercentFromMessage(u"   "_s));
}

TEST(ProfileReaderLeaderboard, SummaryMedalsAndRefreshLabel)
{
    EXPECT_EQ(leaderboardSummary(boardWithPlace(3, 10)), u"#3/10"_s);
    // Without a total the rank stands alone; without a rank there is no summary.
    EXPECT_EQ(leaderboardSummary(boardWithPlace(3, 0)), u"#3"_s);
    EXPECT_FALSE(leaderboardSummary(boardWithPlace(0, 10)));
    EXPECT_FALSE(leaderboardSummary(std::nullopt));

    EXPECT_EQ(medalLabel(u" Gold "_s), u"Алтын"_s);
    EXPECT_EQ(medalLabel(u"silver"_s), u"Күміс"_s);
    EXPECT_EQ(medalLabel(u"BRONZE"_s), u"Қола"_s);
    EXPECT_FALSE(medalLabel(u"platinum"_s));
    EXPECT_FALSE(medalLabel(u"none"_s));

    ReaderLeaderboard board;
    // An interval of 0 is replaced by 12 hours, as the expected label shows. The current time
    // passed in is one second before the next refresh.
    board.refreshEveryHours = 0;
    // 7 March 2025, 09:05 UTC.
    board.nextRefreshAtUtcMicros = 1'741'338'300'000'000;
    // The time in the local zone, as the collections write it.
    EXPECT_EQ(leaderboardRefreshLabel(board, board.nextRefreshAtUtcMicros - 1'000'000),
        u"Рейтинг әр 12 сағат сайын жаңарады • Келесі жаңару: "_s
            + ProfileCollections::formatDateTime(QDateTime::fromMSecsSinceEpoch(1'741'338'300'000, Qt::UTC)));
}

TEST(ProfileReaderCounts, LocalActionsWinThenTheServersFiguresThenTheUsers)
{
    ArticleActionSnapshot none;
    ReaderInsight zeroInsight;
    // An empty snapshot and an insight of zeros do not count as figures, so the last argument, 6,
    // is used.
    EXPECT_EQ(effectiveLikedCount(none, zeroInsight, std::nullopt, 6), 6);
    EXPECT_EQ(effectiveLikedCount(none, zeroInsight, 0, 6), 0); // a reset overview counts
    ReaderInsight liking;
    liking.likesCount = 9;
    liking.savedCount = 4;
    EXPECT_EQ(effectiveLikedCount(none, liking, 2, 6), 9);
    ArticleActionSnapshot local;
    // One local read is enough to make the snapshot decide, so its own 0 likes beat the insight's
    // 9.
    local.readCount = 1;
    EXPECT_EQ(effectiveLikedCount(local, liking, 2, 6), 0);

    // The two device counts are added, 1 + 2 = 3, and beat the insight's 4; when both are 0 the
    // insight is asked.
    EXPECT_EQ(effectiveSavedCount(0, 0, liking), 4);
    EXPECT_EQ(effectiveSavedCount(1, 2, liking), 3);
    EXPECT_EQ(effectiveSavedCount(0, 0, std::nullopt), 0);

    ReaderInsight reading;
    reading.fullReadsLast30Days = 7;
    local.readCount = 3;
    EXPECT_EQ(readCount(local, reading, 2, 1), 10);
}

} // namespace
