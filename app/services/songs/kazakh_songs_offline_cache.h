#pragma once

#include "app/models/songs/cached_kazakh_song_entry.h"
#include "app/models/songs/kazakh_song_item.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/async/cancellation.h"
#include "app/utils/async/single_flight.h"

#include <QList>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class KazakhSongsService;

// The songs tab's offline song cache: song files in the songs folder, a registry kept in memory and stored twice (a
// manifest beside the files and a preference), and downloads staged before they are committed. Over the context
// and the play answers of its KazakhSongsService. UI thread only.
class KazakhSongsOfflineCache {
public:
    explicit KazakhSongsOfflineCache(KazakhSongsService &service);
    ~KazakhSongsOfflineCache();
    KazakhSongsOfflineCache(const KazakhSongsOfflineCache &) = delete;
    KazakhSongsOfflineCache &operator=(const KazakhSongsOfflineCache &) = delete;

    QCoro::Task<> ensureCacheRegistryLoaded();
    QCoro::Task<QList<CachedKazakhSongEntry>> getCachedSongs(std::optional<QString> countryCode);
    QCoro::Task<std::optional<CachedKazakhSongEntry>> getCachedEntry(QString songId);
    bool isSongCachedSync(const QString &songId) const;
    // The cached file, or the staged download; none when the song may not be kept or cannot be fetched.
    QCoro::Task<std::optional<QString>> prepareSongStagingDownload(KazakhSongItem song);
    QCoro::Task<std::optional<CachedKazakhSongEntry>> cacheSongOnPlaybackCompleted(KazakhSongItem song);
    // Every cached entry, newest first; replaced after every reload and write of the registry.
    const QList<CachedKazakhSongEntry> &cachedSongs() const { return m_cachedSongs; }
    BroadcastStream<QList<CachedKazakhSongEntry>> &cachedSongsNotifier() { return m_cachedSongsChanged; }
    QString songFilePath(const QString &songId) const;
    QString stagingFilePath(const QString &songId) const;
    // The skipped song's staged copy goes (its download too), unless it is being saved.
    void discardStagedSong(const KazakhSongItem &song);

private:
    QList<CachedKazakhSongEntry> sortedCachedEntries(const std::optional<QString> &countryCode) const;
    QCoro::Task<> reloadCacheRegistryFromStorage();
    QCoro::Task<> persistCacheRegistry();
    void notifyCachedSongsChanged();
    QCoro::Task<std::optional<QString>> downloadSongToStaging(KazakhSongItem song);
    QCoro::Task<bool> downloadCandidate(QString url, QString target, CancellationToken cancel);
    // Moves a staged file onto the song's file by one rename (copied beside it first when the rename fails).
    static QCoro::Task<bool> moveIntoSongsFolder(QString staged, QString target);
    // What a killed or older session left in the folders: staged files and hidden temporaries. At the first load,
    // before anything is staged.
    void removeLeftovers();
    // Drops the oldest saved songs, files and entries, until the folders fit their limit; never the kept key.
    bool keepWithinFolderLimit(const QString &keptKey);

    KazakhSongsService &m_service;
    std::map<QString, CachedKazakhSongEntry> m_cacheRegistry;
    bool m_cacheRegistryLoaded = false;
    std::map<QString, SingleFlight<std::optional<QString>>> m_downloads;
    std::map<QString, CancellationToken> m_stagingCancels;
    QSet<QString> m_committing;
    QList<CachedKazakhSongEntry> m_cachedSongs;
    BroadcastStream<QList<CachedKazakhSongEntry>> m_cachedSongsChanged;
    // Lets downloads still running after the cache has gone see that it has.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
