/*
 * Reads the playback addresses and lyrics of one song from JSON, leaving the local file fields at
 * their defaults, so the result describes remote playback.
 */
#include "app/models/songs/kazakh_song_playback_info.h"

#include "app/models/songs/song_json_readers.h"

KazakhSongPlaybackInfo KazakhSongPlaybackInfo::fromJson(const ordered_json &map)
{
    KazakhSongPlaybackInfo info;
    info.playUrl = songJson::asString(songJson::memberOr(map, "playUrl", "audioUrl"));
    info.fallbackUrl = songJson::asOptionalString(songJson::member(map, "fallbackUrl"));
    info.lyrics = songJson::asOptionalString(songJson::member(map, "lyrics"));
    return info;
}
