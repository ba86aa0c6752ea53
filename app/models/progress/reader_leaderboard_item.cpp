/*
 * Reads one leaderboard row leniently from JSON, writes it back and derives the key that tells
 * rows apart. For reading, a camelCase and a PascalCase spelling of the field name go to the
 * lookup helper, while writing uses camelCase, which the reader accepts again.
 */
#include "app/models/progress/reader_leaderboard_item.h"

#include "app/models/progress/reader_api_values.h"
#include "app/utils/text/content_text.h"

using readerApiValues::leaderboardInteger;
using readerApiValues::member;

ReaderLeaderboardItem ReaderLeaderboardItem::fromJson(const ordered_json &object)
{
    // The fallback applies when the lookup finds no value. A found text that trims to nothing is
    // kept, so a blank "medal" becomes an empty string and not "none".
    const auto trimmedText = [&object](const char *camel, const char *pascal, const QString &fallback) {
        const ordered_json *value = member(object, camel, pascal);
        return value ? contentText::trimmed(readerApiValues::text(value)) : fallback;
    };
    // A default row supplies the medal and league fallbacks, so those defaults stay defined in the
    // struct alone.
    const ReaderLeaderboardItem defaults;
    return ReaderLeaderboardItem {
        .rank = leaderboardInteger(member(object, "rank", "Rank")),
        .userId = trimmedText("userId", "UserId", QString()),
        .userName = trimmedText("userName", "UserName", QString()),
        .booksDownloaded = leaderboardInteger(member(object, "booksDownloaded", "BooksDownloaded")),
        .averageReadPercent
        = readerApiValues::lenientReal(member(object, "averageReadPercent", "AverageReadPercent")).value_or(0),
        .articlesRead = leaderboardInteger(member(object, "articlesRead", "ArticlesRead")),
        .xp = leaderboardInteger(member(object, "xp", "Xp")),
        .medal = trimmedText("medal", "Medal", defaults.medal),
        .league = trimmedText("league", "League", defaults.league),
        .leagueProgressPercent = leaderboardInteger(member(object, "leagueProgressPercent", "LeagueProgressPercent")),
    };
}

ordered_json ReaderLeaderboardItem::toJson() const
{
    ordered_json object = ordered_json::object();
    object["rank"] = rank;
    object["userId"] = userId;
    object["userName"] = userName;
    object["booksDownloaded"] = booksDownloaded;
    object["averageReadPercent"] = averageReadPercent;
    object["articlesRead"] = articlesRead;
    object["xp"] = xp;
    object["medal"] = medal;
    object["league"] = league;
    object["leagueProgressPercent"] = leagueProgressPercent;
    return object;
}

QString ReaderLeaderboardItem::identityKey() const
{
    // Trimmed again because the fields are public and may be set without fromJson. An id keeps its
    // case; without one, " Ana " and "ana" both give the key "ana", and a row with neither gives
    // an empty key.
    const QString id = contentText::trimmed(userId);
    if (!id.isEmpty())
        return id;
    return contentText::trimmed(userName).toLower();
}
