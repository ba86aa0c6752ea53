#pragma once

#include "app/models/songs/kazakh_song_item.h"
#include "app/models/songs/kazakh_song_recommendation.h"

#include <QList>
#include <array>
#include <optional>
#include <vector>

// The device's next-song ranking: attributes of recently completed songs attract, those of recently skipped ones
// repel, and with no history at all the newest estrada hits lead. Deterministic: the same input gives the same
// order.
namespace songScorer {

// What the scorer reads of a pool song, worked out once per song: its attribute values trimmed and lower-cased,
// its year, tier and quality rank.
struct ScoringFacts {
    static constexpr int kAttributeCount = 14;
    std::array<QString, kAttributeCount> keys;
    std::array<size_t, kAttributeCount> hashes {};
    int year = 0; // 0: none
    int tier = 3;
    int rank = 3;

    static ScoringFacts of(const KazakhSongItem &song);
    // The same when the year and tier are known already.
    static ScoringFacts of(const KazakhSongItem &song, int year, int tier);
};

struct Input {
    QList<KazakhSongItem> pool;
    // One per pool song when known (the catalogue keeps them); worked out here when empty.
    std::vector<ScoringFacts> poolFacts;
    // Newest first, at most 15 each.
    QList<KazakhSongItem> recentCompleted;
    QList<KazakhSongItem> recentSkipped;
    std::optional<KazakhSongItem> anchor;
    std::optional<QString> preferredCategory;
};

// The best `limit` pool songs, best first, with at most 4 reasons each.
QList<RecommendedKazakhSongItem> rank(const Input &input, int limit);

} // namespace songScorer
