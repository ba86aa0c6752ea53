/*
 * Builds recommendation results from JSON, accepting each key in two capitalisations. The result
 * reader passes each queue entry to the item reader, which in turn hands the song fields to
 * KazakhSongItem. Entries of the wrong type are skipped instead of failing the whole reply.
 */
#include "app/models/songs/kazakh_song_recommendation.h"

#include "app/models/songs/song_json_readers.h"

RecommendedKazakhSongItem RecommendedKazakhSongItem::fromJson(const ordered_json &map)
{
    RecommendedKazakhSongItem item;
    const ordered_json *song = songJson::memberOr(map, "song", "Song");
    // A "song" value that is not an object is ignored, and the song is read from the item itself.
    item.song = KazakhSongItem::fromJson(song && song->is_object() ? *song : map);
    item.score = songJson::asDouble(songJson::memberOr(map, "score", "Score"));
    const ordered_json *reasons = songJson::memberOr(map, "matchReasons", "MatchReasons");
    if (reasons && reasons->is_array())
        for (const ordered_json &reason : *reasons)
            if (const std::optional<QString> text = songJson::asOptionalString(&reason))
                item.matchReasons.append(*text);
    return item;
}

KazakhSongRecommendationResult KazakhSongRecommendationResult::fromJson(const ordered_json &map)
{
    KazakhSongRecommendationResult result;
    const ordered_json *queue = songJson::memberOr(map, "queue", "Queue");
    if (queue && queue->is_array())
        for (const ordered_json &item : *queue)
            if (item.is_object())
                result.queue.append(RecommendedKazakhSongItem::fromJson(item));
    const ordered_json *next = songJson::memberOr(map, "nextSong", "NextSong");
    // An explicit next song wins. Otherwise the first queue entry is copied and also stays in the
    // queue; with neither, nextSong is empty.
    if (next && next->is_object())
        result.nextSong = RecommendedKazakhSongItem::fromJson(*next);
    else if (!result.queue.isEmpty())
        result.nextSong = result.queue.first();
    result.cooldownHours = songJson::asInt(songJson::memberOr(map, "cooldownHours", "CooldownHours"), 12);
    return result;
}
