#pragma once

#include "app/models/progress/article_action_snapshot.h"
#include "app/models/progress/reader_insight.h"
#include "app/models/progress/reader_leaderboard.h"

#include <QString>
#include <optional>

// The reader activity card's rules: which source gives each count, and how the reader's place among the other
// readers is worked out and written.
namespace ProfileActivityRules {

bool hasLocalActionSignal(const ArticleActionSnapshot &snapshot);
// The local counts while the device knows any action, else the insight's, the overview's and the user's.
qint64 effectiveLikedCount(const ArticleActionSnapshot &snapshot, const std::optional<ReaderInsight> &insight,
    std::optional<qint64> overviewLikedCount, std::optional<qint64> userLikedCount);
qint64 effectiveSavedCount(
    qsizetype downloadedBooks, qsizetype savedArticles, const std::optional<ReaderInsight> &insight);
// The larger of the local and the server's reads, plus the books on the device and the completed media.
qint64 readCount(const ArticleActionSnapshot &snapshot, const std::optional<ReaderInsight> &insight,
    qsizetype readingBooks, qint64 completedMedia);

// Fractions become percentages, hundredths of a percent become percentages; the result is 0..100.
double normalizePercentile(double value);
std::optional<double> extractPercentFromMessage(const QString &text);
std::optional<double> resolvePercentileFromLeaderboard(const std::optional<ReaderLeaderboard> &board);
// The leaderboard first; the insight's value only when above 0 or for a reader without reads.
std::optional<double> resolveReaderPercentile(
    const std::optional<ReaderInsight> &insight, const std::optional<ReaderLeaderboard> &board, qint64 readCount);
// "90%", "33.3%".
QString formatPercentileValue(double percent);

// "#3/10", or none without the reader's place.
std::optional<QString> leaderboardSummary(const std::optional<ReaderLeaderboard> &board);
// "Алтын", "Күміс", "Қола"; none for any other medal.
std::optional<QString> medalLabel(const QString &medal);
QString leaderboardRefreshLabel(const ReaderLeaderboard &board, qint64 nowUtcMicros);

} // namespace ProfileActivityRules
