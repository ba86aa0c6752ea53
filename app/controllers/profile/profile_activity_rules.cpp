/*
 * Turns several partial sources about one reader into the figures and texts of an activity card.
 * The counts prefer what the device knows and fall back to server values, except reads, which
 * combine both. The percentile comes from the leaderboard if it can, else from the insight's
 * number or the text of its message, brought to a 0 to 100 scale. The functions keep no state
 * between calls.
 */
#include "app/controllers/profile/profile_activity_rules.h"

#include "app/services/account/profile_collections.h"
#include "app/services/account/profile_texts.h"
#include "app/utils/text/ecma_regex.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ProfileActivityRules {

bool hasLocalActionSignal(const ArticleActionSnapshot &snapshot)
{
    // A recent entry is enough, even with all three counts at zero.
    return snapshot.likedCount > 0 || snapshot.savedCount > 0 || snapshot.readCount > 0 || !snapshot.recent.isEmpty();
}

qint64 effectiveLikedCount(const ArticleActionSnapshot &snapshot, const std::optional<ReaderInsight> &insight,
    std::optional<qint64> overviewLikedCount, std::optional<qint64> userLikedCount)
{
    // Any local signal makes the local count final, even at zero: three reads and no likes give 0,
    // whatever the server says.
    if (hasLocalActionSignal(snapshot))
        return snapshot.likedCount;
    if (insight && insight->likesCount > 0)
        return insight->likesCount;
    // Unlike the insight, an overview count of 0 is accepted and ends the search.
    if (overviewLikedCount)
        return *overviewLikedCount;
    return userLikedCount.value_or(0);
}

qint64 effectiveSavedCount(
    qsizetype downloadedBooks, qsizetype savedArticles, const std::optional<ReaderInsight> &insight)
{
    const qint64 local = downloadedBooks + savedArticles;
    if (local > 0)
        return local;
    if (insight && insight->savedCount > 0)
        return insight->savedCount;
    return 0;
}

qint64 readCount(const ArticleActionSnapshot &snapshot, const std::optional<ReaderInsight> &insight,
    qsizetype readingBooks, qint64 completedMedia)
{
    const qint64 server = insight ? insight->fullReadsLast30Days : 0;
    // The two read counts may cover the same articles, so the larger is taken instead of their
    // sum. With 4 local, 7 on the server, 2 books and 1 completed item the result is 7 + 2 + 1 =
    // 10.
    return std::max(snapshot.readCount, server) + readingBooks + completedMedia;
}

double normalizePercentile(double value)
{
    // NaN would pass through the clamp below unchanged, so it is caught first.
    if (!std::isfinite(value))
        return 0;
    double percent = value;
    // Exactly 1 counts as a fraction. So 0.42 gives 42, 1 gives 100, 42 stays, 4250 gives 42.5,
    // and 20000 is left to the clamp, which gives 100.
    if (percent > 0 && percent <= 1)
        percent *= 100;
    else if (percent > 100 && percent <= 10000)
        percent /= 100;
    return std::clamp(percent, 0.0, 100.0);
}

std::optional<double> extractPercentFromMessage(const QString &text)
{
    static const EcmaRegex pattern(uR"((\d+(?:[.,]\d+)?)\s*%)");
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const std::optional<EcmaRegex::Match> match = pattern.match(trimmed);
    if (!match)
        return std::nullopt;
    bool ok = false;
    const double value = match->captured(1).replace(u',', u'.').toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> resolvePercentileFromLeaderboard(const std::optional<ReaderLeaderboard> &board)
{
    if (!board || !board->me || board->totalParticipants <= 0 || board->me->rank <= 0)
        return std::nullopt;
    const qint64 total = board->totalParticipants;
    // The formula below would give a sole participant 0.
    if (total == 1)
        return 100.0;
    // Counts the participants ranked below the reader: rank 3 of 10 leaves 7, so 70 percent. A
    // rank beyond the total clamps to 0.
    const qint64 ahead = std::clamp<qint64>(total - board->me->rank, 0, total);
    return std::clamp(double(ahead) * 100.0 / double(total), 0.0, 100.0);
}

std::optional<double> resolveReaderPercentile(
    const std::optional<ReaderInsight> &insight, const std::optional<ReaderLeaderboard> &board, qint64 readCount)
{
    // Tests that a value is present, not its size, so a last place of 0 percent is still returned.
    if (const std::optional<double> fromBoard = resolvePercentileFromLeaderboard(board))
        return fromBoard;
    if (!insight)
        return std::nullopt;
    std::optional<double> raw;
    if (insight->hasPercentileMoreThanReaders)
        raw = insight->percentileMoreThanReaders;
    else
        raw = extractPercentFromMessage(insight->motivationMessage);
    if (!raw)
        return std::nullopt;
    const double percent = normalizePercentile(*raw);
    // A 0 from the server means "not computed yet" for a reader who has read something.
    if (percent > 0 || readCount < 1)
        return percent;
    return std::nullopt;
}

QString formatPercentileValue(double percent)
{
    const bool whole = std::floor(percent) == percent;
    return QString::number(percent, 'f', whole ? 0 : 1) + u'%';
}

std::optional<QString> leaderboardSummary(const std::optional<ReaderLeaderboard> &board)
{
    if (!board || !board->me || board->me->rank <= 0)
        return std::nullopt;
    QString summary = u"#"_s + QString::number(board->me->rank);
    // Without a usable total the rank stands alone, as in "#3".
    if (board->totalParticipants >= 1)
        summary += u'/' + QString::number(board->totalParticipants);
    return summary;
}

std::optional<QString> medalLabel(const QString &medal)
{
    const QString key = medal.trimmed().toLower();
    if (key == u"gold"_s)
        return ProfileTexts::medalGold;
    if (key == u"silver"_s)
        return ProfileTexts::medalSilver;
    if (key == u"bronze"_s)
        return ProfileTexts::medalBronze;
    return std::nullopt;
}

QString leaderboardRefreshLabel(const ReaderLeaderboard &board, qint64 nowUtcMicros)
{
    const qint64 hours
        = board.refreshEveryHours > 0 ? board.refreshEveryHours : ReaderLeaderboard::kDefaultRefreshHours;
    // The model counts in microseconds and QDateTime in milliseconds, hence the division.
    const QDateTime next
        = QDateTime::fromMSecsSinceEpoch(board.effectiveNextRefreshAtUtcMicros(nowUtcMicros) / 1000, Qt::UTC);
    return ProfileTexts::refreshEveryPrefix + QString::number(hours) + ProfileTexts::refreshEveryMiddle
        + ProfileCollections::formatDateTime(next);
}

} // namespace ProfileActivityRules
