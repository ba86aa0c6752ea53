#pragma once

#include "app/models/recommendations/recommended_song.h"
#include "app/models/songs/cached_kazakh_song_entry.h"
#include "app/models/songs/kazakh_song_category.h"
#include "app/models/songs/kazakh_song_item.h"
#include "app/models/songs/kazakh_song_playback_info.h"
#include "app/models/songs/kazakh_song_recommendation.h"
#include "app/models/songs/kazakh_songs_facets.h"
#include "app/models/songs/kazakh_songs_filter.h"
#include "app/models/songs/paged_kazakh_songs_result.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/async/cancellation.h"
#include "app/utils/async/single_flight.h"
#include "app/utils/network/http_headers.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiConfig;
class Clock;
class HttpClient;
class KazakhSongCatalogue;
class KazakhSongRecommender;
class KazakhSongsOfflineCache;
class KvStore;
struct HttpResponse;

// The songs tab's gateway: the catalogue from the server with a complete fallback to the shipped catalogue, the
// offline song cache on the device (a KazakhSongsOfflineCache), and the listening history with the next-song choice
// (a KazakhSongRecommender); it owns both and forwards their calls. One instance per songs tab; the shipped
// catalogue is shared. Server failures are never shown: each operation falls back. UI thread only.
class KazakhSongsService {
public:
    static constexpr std::chrono::seconds kListTimeout {4};
    static constexpr std::chrono::seconds kPlayTimeout {3};
    static constexpr std::chrono::seconds kProbeTimeout {3};
    static constexpr std::chrono::seconds kLookupTimeout {2};
    static constexpr std::chrono::seconds kDownloadTimeout {90};
    static constexpr std::chrono::seconds kNextSongTimeout {3};
    static constexpr std::chrono::seconds kEventTimeout {4};
    static constexpr qint64 kMaxSongBytes = qint64(200) << 20;
    // The songs folder and its staging folder together; the oldest saved songs go first past it.
    static constexpr qint64 kMaxFolderBytes = qint64(2) << 30;
    static constexpr qint64 kCooldownMs = 43'200'000;
    static constexpr int kHistoryLimit = 30;
    static constexpr int kRecommendationLimit = 5;
    static constexpr int kCooldownHours = 12;

    static inline const QString kSongsPath = QStringLiteral("/api/songs");
    static inline const QString kCategoriesPath = QStringLiteral("/api/songs/categories");
    static inline const QString kNextSongPath = QStringLiteral("/api/songs/recommendations/next");
    static inline const QString kEventsPath = QStringLiteral("/api/songs/recommendations/events");
    static inline const QString kCachedEntriesKey = QStringLiteral("zelmora.kazakh_songs.cached_entries_v1");
    static inline const QString kPlayedKey = QStringLiteral("zelmora.kazakh_songs.played_timestamps_v1");
    static inline const QString kCompletedKey = QStringLiteral("zelmora.kazakh_songs.completed_song_ids_v1");
    static inline const QString kSkippedKey = QStringLiteral("zelmora.kazakh_songs.skipped_song_ids_v1");

    // The access token, or none when signed out.
    using TokenSource = std::function<QCoro::Task<std::optional<QString>>()>;
    // The first address of the host name as text, or none; may throw.
    using HostLookup = std::function<QCoro::Task<std::optional<QString>>(QString host)>;
    // The general recommendation events of a song; started and not awaited.
    struct EventHooks {
        std::function<QCoro::Task<>(RecommendedSong)> opened;
        std::function<QCoro::Task<>(RecommendedSong, qint64 percent, qint64 seconds)> skipped;
        std::function<QCoro::Task<>(RecommendedSong, qint64 seconds)> completed;
    };

    // Everything the service uses, made by its owner; all of it outlives the service.
    struct Context {
        HttpClient &http; // the application's routing client
        const ApiConfig &api;
        Clock &clock;
        KvStore &preferences;
        TokenSource tokens;
        KazakhSongCatalogue &catalogue;
        // "<application support>/kazakh_songs"
        QString songsFolder;
        HostLookup lookupHost;
        EventHooks events;
        qint64 folderLimitBytes = kMaxFolderBytes;
    };

    explicit KazakhSongsService(Context context);
    ~KazakhSongsService();
    KazakhSongsService(const KazakhSongsService &) = delete;
    KazakhSongsService &operator=(const KazakhSongsService &) = delete;

    // --- catalogue ---
    QCoro::Task<> ensureCatalogLoaded();
    QCoro::Task<PagedKazakhSongsResult> getSongs(KazakhSongsFilter filter, std::optional<QString> countryCode);
    QCoro::Task<QList<KazakhSongCategory>> getCategories(std::optional<QString> countryCode);
    QCoro::Task<QList<KazakhSongsFacetOption>> getMoodFacets(std::optional<QString> countryCode);
    QCoro::Task<QList<KazakhSongsFacetOption>> getStyleFacets(std::optional<QString> countryCode);
    QCoro::Task<QList<KazakhSongsFacetOption>> getYearFacets(std::optional<QString> countryCode);
    QCoro::Task<QList<KazakhSongsFacetOption>> getEraFacets(std::optional<QString> countryCode);
    QCoro::Task<QList<KazakhSongsFacetOption>> getGenreFacets(std::optional<QString> countryCode);
    QCoro::Task<QList<KazakhArtistSummary>> getTopArtists(std::optional<QString> countryCode,
        std::optional<QString> categoryCode = std::nullopt, std::optional<QString> search = std::nullopt);
    QCoro::Task<bool> checkInternetAvailable();
    QCoro::Task<KazakhSongPlaybackInfo> resolvePlayback(KazakhSongItem song, std::optional<QString> countryCode);

    // 200, not an HTML content type, and a body that begins with "{" or "[".
    static bool isJsonResponse(const HttpResponse &response);

    // --- offline cache: the service's KazakhSongsOfflineCache ---
    KazakhSongsOfflineCache &offlineCache() { return *m_offlineCache; }
    QCoro::Task<> ensureCacheRegistryLoaded();
    QCoro::Task<QList<CachedKazakhSongEntry>> getCachedSongs(std::optional<QString> countryCode);
    QCoro::Task<std::optional<CachedKazakhSongEntry>> getCachedEntry(QString songId);
    bool isSongCachedSync(const QString &songId) const;
    QCoro::Task<std::optional<QString>> prepareSongStagingDownload(KazakhSongItem song);
    QCoro::Task<std::optional<CachedKazakhSongEntry>> cacheSongOnPlaybackCompleted(KazakhSongItem song);
    static QString resolveLocalPlaybackStreamUrl(const QString &path) { return path; }
    const QList<CachedKazakhSongEntry> &cachedSongs() const;
    BroadcastStream<QList<CachedKazakhSongEntry>> &cachedSongsNotifier();
    QString songFilePath(const QString &songId) const;
    QString stagingFilePath(const QString &songId) const;

    // --- listening history and recommendations: the service's KazakhSongRecommender ---
    QCoro::Task<> ensureRecommendationStateLoaded();
    QCoro::Task<> recordSongPlayed(KazakhSongItem song);
    QCoro::Task<> recordSongSkipped(KazakhSongItem song, qint64 completionPercent, qint64 listenedSeconds);
    QCoro::Task<> recordSongCompleted(KazakhSongItem song, qint64 listenedSeconds);
    QStringList getExcludedSongIdsWithinCooldown();
    QCoro::Task<KazakhSongRecommendationResult> recommendSongs(std::optional<QList<KazakhSongItem>> candidates,
        std::optional<QString> countryCode, std::optional<KazakhSongItem> currentSong, bool offlineOnly,
        std::optional<QString> preferredCategory);
    QCoro::Task<std::optional<RecommendedKazakhSongItem>> recommendNextSong(
        std::optional<QList<KazakhSongItem>> candidates, std::optional<QString> countryCode,
        std::optional<KazakhSongItem> currentSong, bool offlineOnly, std::optional<QString> preferredCategory);
    const QMap<QString, qint64> &playedAtBySongId() const;
    const QStringList &completedSongIds() const;
    const QStringList &skippedSongIds() const;

    // What the general song events send of a song.
    static RecommendedSong eventSong(const KazakhSongItem &song);

    // For the cache and the recommender.
    Context &context() { return m_context; }
    QCoro::Task<HttpHeaders> buildHeaders(std::optional<QString> countryCode, bool includeJsonContentType);
    // The server's play answer for the song, its addresses cleaned; none when it gives no playable one.
    QCoro::Task<std::optional<KazakhSongPlaybackInfo>> servedPlayback(
        KazakhSongItem song, std::optional<QString> countryCode);

private:
    QList<KazakhSongItem> allVisibleLocalSongs(const std::optional<QString> &countryCode) const;
    QCoro::Task<std::optional<HttpResponse>> getQuietly(
        QString url, HttpHeaders headers, std::chrono::milliseconds limit);

    Context m_context;
    std::unique_ptr<KazakhSongsOfflineCache> m_offlineCache;
    std::unique_ptr<KazakhSongRecommender> m_recommender;
};
