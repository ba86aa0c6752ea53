/*
 * Converts a cached song entry to JSON and back. Reading replaces a missing or unusable song or
 * time with a substitute, so an incomplete record still gives an entry.
 */
#include "app/models/songs/cached_kazakh_song_entry.h"

#include "app/models/songs/song_json_readers.h"

#include <QTimeZone>

ordered_json CachedKazakhSongEntry::toJson() const
{
    ordered_json out = ordered_json::object();
    out["song"] = song.toJson();
    out["localFilePath"] = localFilePath;
    out["cachedAt"] = json::formatIsoUtc(cachedAt);
    out["fileSizeBytes"] = fileSizeBytes;
    out["fullListenCount"] = fullListenCount;
    return out;
}

QString CachedKazakhSongEntry::toEncodedJson() const
{
    return json::compactText(toJson());
}

CachedKazakhSongEntry CachedKazakhSongEntry::fromJson(const ordered_json &map, const QDateTime &now)
{
    CachedKazakhSongEntry entry;
    const ordered_json *song = songJson::member(map, "song");
    entry.song = song && song->is_object() ? KazakhSongItem::fromJson(*song) : KazakhSongItem {};
    entry.localFilePath = songJson::asString(songJson::member(map, "localFilePath"));
    const std::optional<QDateTime> cachedAt
        = json::parseIsoTime(songJson::asString(songJson::member(map, "cachedAt")));
    // The conversion covers both the parsed time and the fallback, so cachedAt is in UTC whatever
    // zone the text or the caller's now had.
    entry.cachedAt = (cachedAt ? *cachedAt : now).toTimeZone(QTimeZone::utc());
    entry.fileSizeBytes = songJson::asInt(songJson::member(map, "fileSizeBytes"));
    // The fallback of 1 matches the field's own default, the count of a first save.
    entry.fullListenCount = songJson::asInt(songJson::member(map, "fullListenCount"), 1);
    return entry;
}
