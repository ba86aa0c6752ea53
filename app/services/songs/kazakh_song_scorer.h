#pragma once

#include "app/models/songs/kazakh_song_item.h"
#include "app/models/songs/kazakh_song_recommendation.h"

#include <QList>
#include <optional>

// The device's next-song ranking: attributes of recently completed songs attract, those of recently skipped ones
// repel, and with no history at all the newest estrada hits lead. Deterministic: the same input gives the same
// order.
namespace songScorer {

struct Input {
    QList<KazakhSongItem> pool;
    // Newest first, at most 15 each.
    QList<KazakhSongItem> recentCompleted;
    QList<KazakhSongItem> recentSkipped;
    std::optional<KazakhSongItem> anchor;
    std::optional<QString> preferredCategory;
};

// Every pool song scored, best first; reasons at most 4 per song.
QList<RecommendedKazakhSongItem> rank(const Input &input);

} // namespace songScorer
