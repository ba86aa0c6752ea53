#pragma once

#include "app/models/songs/kazakh_song_item.h"

#include <QDateTime>

// A song kept on the device for offline listening.
struct CachedKazakhSongEntry {
    KazakhSongItem song; // the record as it was when last saved
    QString localFilePath;
    QDateTime cachedAt; // UTC
    qint64 fileSizeBytes = 0;
    qint64 fullListenCount = 1; // commits of the song; 1 at the first save

    ordered_json toJson() const;
    QString toEncodedJson() const;
    // now: the time taken when "cachedAt" does not parse.
    static CachedKazakhSongEntry fromJson(const ordered_json &map, const QDateTime &now);
};
