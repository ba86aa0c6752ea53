/*
 * Reads a leaderboard leniently, fills in missing refresh times and prepares the rows for display.
 * Reading keeps 0 for an unknown time; the effective getters replace it using the caller's current
 * time, and both writing and normalizing go through them. Normalizing returns a new board and
 * leaves the source unchanged.
 */
#include "app/models/progress/reader_leaderboard.h"

#include "app/models/progress/reader_api_values.h"

#include <QSet>
#include <algorithm>
#include <limits>
#include <tuple>

using readerApiValues::member;

namespace {

// The LL suffix is needed: 3,600,000,000 does not fit a 32-bit int.
constexpr qint64 kMicrosPerHour = 3600LL * 1000 * 1000;

} // namespace

ReaderLeaderboard ReaderLeaderboard::fromJson(const ordered_json &object)
{
    ReaderLeaderboard board;
    board.refreshEveryHours
        = readerApiValues::leaderboardInteger(member(object, "refreshEveryHours", "RefreshEveryHours"));
    board.refreshedAtUtcMicros = readerApiValues::timeMicrosOrEpoch(member(object, "refreshedAtUtc", "RefreshedAtUtc"));
    board.nextRefreshAtUtcMicros
        = readerApiValues::timeMicrosOrEpoch(member(object, "nextRefreshAtUtc", "NextRefreshAtUtc"));
    board.totalParticipants
        = readerApiValues::leaderboardInteger(member(object, "totalParticipants", "TotalParticipants"));
    if (const ordered_json *rows = member(object, "top", "Top"); rows && rows->is_array()) {
        for (const ordered_json &row : *rows) {
            // Entries that are not objects are skipped, so one bad row does not lose the others.
            if (row.is_object())
                board.top.append(ReaderLeaderboardItem::fromJson(row));
        }
    }
    if (const ordered_json *me = member(object, "me", "Me"); me && me->is_object())
        board.me = ReaderLeaderboardItem::fromJson(*me);
    return board;
}

ordered_json ReaderLeaderboard::toJson(qint64 nowUtcMicros) const
{
    ordered_json object = ordered_json::object();
    // The effective values are written, not the stored ones, so unknown times read back as known
    // ones afterwards.
    object["refreshEveryHours"] = effectiveRefreshHours();
    object["refreshedAtUtc"] = json::formatIsoUtc(effectiveRefreshedAtUtcMicros(nowUtcMicros));
    object["nextRefreshAtUtc"] = json::formatIsoUtc(effectiveNextRefreshAtUtcMicros(nowUtcMicros));
    object["totalParticipants"] = totalParticipants;
    ordered_json rows = ordered_json::array();
    for (const ReaderLeaderboardItem &row : top)
        rows.push_back(row.toJson());
    object["top"] = std::move(rows);
    if (me)
        object["me"] = me->toJson();
    return object;
}

qint64 ReaderLeaderboard::effectiveRefreshedAtUtcMicros(qint64 nowUtcMicros) const
{
    // Zero is what reading leaves for a missing or unreadable time, so only a positive value
    // counts as known.
    return refreshedAtUtcMicros > 0 ? refreshedAtUtcMicros : nowUtcMicros;
}

qint64 ReaderLeaderboard::effectiveNextRefreshAtUtcMicros(qint64 nowUtcMicros) const
{
    if (nextRefreshAtUtcMicros > 0)
        return nextRefreshAtUtcMicros;
    // A server's absurd period saturates rather than overflows.
    const qint64 from = effectiveRefreshedAtUtcMicros(nowUtcMicros);
    const qint64 hours = effectiveRefreshHours();
    // Dividing the remaining room avoids the very overflow being tested for. From 0, 2,562,047,788
    // hours still fit and one more saturates.
    if (hours > (std::numeric_limits<qint64>::max() - std::max<qint64>(from, 0)) / kMicrosPerHour)
        return std::numeric_limits<qint64>::max();
    // Refreshed at 7,200,000,000 with an effective period of 6 hours gives 28,800,000,000.
    return from + hours * kMicrosPerHour;
}

bool ReaderLeaderboard::compareItemsForDisplay(const ReaderLeaderboardItem &a, const ReaderLeaderboardItem &b)
{
    // Higher first for the counts, so b's side stands on the left of those comparisons.
    const auto keyOf = [](const ReaderLeaderboardItem &row) {
        // The tuple compares left to right. One article and five books tie with four articles and
        // two books at 6, and the four articles then win.
        return std::make_tuple(row.booksDownloaded + row.articlesRead, row.articlesRead, row.booksDownloaded,
            row.averageReadPercent, row.xp);
    };
    if (keyOf(a) != keyOf(b))
        return keyOf(a) > keyOf(b);
    // The comparisons here are strict, as std::stable_sort requires: an item must not sort before
    // its equal.
    if (a.rank != b.rank)
        return a.rank < b.rank;
    return a.userName.toLower() < b.userName.toLower();
}

ReaderLeaderboard ReaderLeaderboard::normalizedForDisplay(int take, qint64 nowUtcMicros) const
{
    QList<ReaderLeaderboardItem> rows;
    QSet<QString> seen;
    for (const ReaderLeaderboardItem &row : top) {
        const QString key = row.identityKey();
        // The first row of an identity wins, even if a later duplicate has higher counts; rows
        // without an identity are dropped.
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        rows.append(row);
    }
    // Sorting comes before the cut so that the best rows survive it, and before renumbering
    // because the old rank is still a tie-breaker. Full ties keep their incoming order.
    std::stable_sort(rows.begin(), rows.end(), compareItemsForDisplay);
    // A take of 0 still shows one row. The smaller of the two sizes is used so that resizing never
    // adds default rows.
    rows.resize(std::min<qsizetype>(rows.size(), std::clamp(take, 1, kMaxTake)));
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].rank = i + 1;

    std::optional<ReaderLeaderboardItem> shownMe = me;
    if (me) {
        const QString key = me->identityKey();
        const auto kept = std::find_if(
            rows.cbegin(), rows.cend(), [&key](const ReaderLeaderboardItem &row) { return row.identityKey() == key; });
        // The reader's own entry takes over the renumbered row, so both show the same rank and
        // figures. A reader cut from the list keeps the entry and rank as received.
        if (!key.isEmpty() && kept != rows.cend())
            shownMe = *kept;
    }

    ReaderLeaderboard normalized;
    normalized.refreshEveryHours = effectiveRefreshHours();
    normalized.refreshedAtUtcMicros = effectiveRefreshedAtUtcMicros(nowUtcMicros);
    normalized.nextRefreshAtUtcMicros = effectiveNextRefreshAtUtcMicros(nowUtcMicros);
    normalized.totalParticipants = totalParticipants;
    normalized.top = std::move(rows);
    normalized.me = std::move(shownMe);
    return normalized;
}
