#pragma once

#include "app/utils/json/json.h"

#include <QString>

// One row of the global reader leaderboard as the back end sends it, read leniently.
struct ReaderLeaderboardItem {
    qint64 rank = 0;
    // Both trimmed.
    QString userId {};
    QString userName {};
    qint64 booksDownloaded = 0;
    double averageReadPercent = 0;
    qint64 articlesRead = 0;
    qint64 xp = 0;
    QString medal = QStringLiteral("none");
    QString league = QStringLiteral("Bronze");
    qint64 leagueProgressPercent = 0;

    // Never fails: a missing or unreadable field keeps its default.
    static ReaderLeaderboardItem fromJson(const ordered_json &object);
    ordered_json toJson() const;

    // The trimmed user id, else the trimmed, lower-cased user name: rows without an id are told apart by name.
    QString identityKey() const;

    bool operator==(const ReaderLeaderboardItem &) const = default;
};
