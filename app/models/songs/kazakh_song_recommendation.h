#pragma once

#include "app/models/songs/kazakh_song_item.h"

#include <QList>
#include <QStringList>
#include <optional>

// One recommended song with its score and the reasons shown for it.
struct RecommendedKazakhSongItem {
    KazakhSongItem song;
    double score = 0;
    QStringList matchReasons;

    // A reply item: the song nested under "song" (or "Song"), else read from the item's own fields.
    static RecommendedKazakhSongItem fromJson(const ordered_json &map);
};

// Which song plays next, and the queue behind it (best first).
struct KazakhSongRecommendationResult {
    static constexpr qint64 kDefaultCooldownHours = 12;

    std::optional<RecommendedKazakhSongItem> nextSong;
    QList<RecommendedKazakhSongItem> queue;
    qint64 cooldownHours = kDefaultCooldownHours;

    static KazakhSongRecommendationResult fromJson(const ordered_json &map);
};
