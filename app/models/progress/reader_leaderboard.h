#pragma once

#include "app/models/progress/reader_leaderboard_item.h"

#include <QList>
#include <optional>

// The global reader leaderboard: the top rows, the reader's own row and when the back end refreshes it. Times are
// UTC epoch microseconds, 0 (the epoch) meaning "not set"; the effective times take the current time, given by the
// caller's clock.
struct ReaderLeaderboard {
    static constexpr qint64 kDefaultRefreshHours = 12;
    static constexpr int kMaxTake = 50;

    qint64 refreshEveryHours = 0;
    qint64 refreshedAtUtcMicros = 0;
    qint64 nextRefreshAtUtcMicros = 0;
    qint64 totalParticipants = 0;
    QList<ReaderLeaderboardItem> top {};
    std::optional<ReaderLeaderboardItem> me {};

    // Never fails: the object elements of "top" in order, "me" only when it is an object.
    static ReaderLeaderboard fromJson(const ordered_json &object);
    // The effective times, and a refresh period below 1 written as 12 hours.
    ordered_json toJson(qint64 nowUtcMicros) const;

    // The rows without a key or repeating an earlier row's key dropped, sorted for display, cut to take (1..50) and
    // ranked from 1; `me` replaced by its kept row when their keys match. The times become the effective ones.
    ReaderLeaderboard normalizedForDisplay(int take, qint64 nowUtcMicros) const;

    qint64 effectiveRefreshedAtUtcMicros(qint64 nowUtcMicros) const;
    qint64 effectiveNextRefreshAtUtcMicros(qint64 nowUtcMicros) const;

    // True when a comes before b: more books and articles together, more articles, more books, a higher average
    // read percent, more XP, a lower server rank, then the lower-cased name in code-unit order.
    static bool compareItemsForDisplay(const ReaderLeaderboardItem &a, const ReaderLeaderboardItem &b);

    bool operator==(const ReaderLeaderboard &) const = default;

private:
    qint64 effectiveRefreshHours() const { return refreshEveryHours < 1 ? kDefaultRefreshHours : refreshEveryHours; }
};
