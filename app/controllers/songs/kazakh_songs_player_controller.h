#pragma once

#include "app/controllers/songs/kazakh_songs_dimension_tab.h"
#include "app/models/account/user_model.h"
#include "app/models/songs/cached_kazakh_song_entry.h"
#include "app/models/songs/kazakh_song_category.h"
#include "app/models/songs/kazakh_song_item.h"
#include "app/models/songs/kazakh_songs_facets.h"
#include "app/models/songs/kazakh_songs_filter.h"
#include "app/platform/players/audio_player.h"
#include "app/utils/async/subscription.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class KazakhSongsService;

// What the songs tab shows: the list of the current filter, the facets, the saved songs, the queue and the
// playback flags.
struct KazakhSongsPlayerState {
    std::optional<UserModel> currentUser;
    std::optional<QString> countryCode;
    bool hasInternet = true;
    bool isLoading = true;
    KazakhSongsDimensionTab dimensionTab = KazakhSongsDimensionTab::genre;
    KazakhSongsFilter filter = KazakhSongsFilter::defaultFilter();
    QList<KazakhSongCategory> categories;
    QList<KazakhSongsFacetOption> genreFacets, eraFacets, yearFacets, styleFacets, moodFacets;
    QList<KazakhArtistSummary> topArtists;
    QList<KazakhSongItem> songs;
    QList<CachedKazakhSongEntry> cachedEntries;
    QSet<QString> savingSongIds;
    qint64 totalCount = 0;
    int currentPage = 1;
    int totalPages = 1;
    bool isLoadingMore = false;
    QList<KazakhSongItem> queue;
    int queueIndex = -1;
    std::optional<KazakhSongItem> currentSong;
    bool isPlaying = false;
    bool isBuffering = false;
    bool isPlayingFromDevice = false;
    bool isAutoCaching = false;
    bool showLyrics = false;
    bool shuffleEnabled = false;
    bool repeatOne = false;
    std::chrono::milliseconds position {0};
    std::chrono::milliseconds duration {0};
    QStringList recommendationReasons;
    // The text of the song search field, kept for the screen's whole life.
    QString searchText;
};

// The songs tab without widgets: it owns the audio player and runs start-up, playback from the network or the
// device, the queue with next (by recommendation), previous and repeat, saving for offline listening, filters and
// paging. Every update ends with changed(); the screen redraws from state(). UI thread only.
class KazakhSongsPlayerController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        // Shared with the operations under way, so that a late answer finds it.
        std::shared_ptr<KazakhSongsService> songs;
        // Empty, throwing or giving null: the tab works without sound.
        AudioPlayerFactory makePlayer;
        // The signed-in user, asked for when the tab has none; may throw. Empty: none.
        std::function<QCoro::Task<std::optional<UserModel>>()> currentUser;
        // The country, asked for when the tab has none; may throw. Empty: none.
        std::function<QCoro::Task<std::optional<QString>>()> detectCountry;
    };

    KazakhSongsPlayerController(Dependencies deps, std::optional<UserModel> user, std::optional<QString> countryCode,
        QObject *parent = nullptr);
    ~KazakhSongsPlayerController() override;

    const KazakhSongsPlayerState &state() const { return m_state; }
    KazakhSongsService &songs() const { return *m_deps.songs; }
    bool hasAudioPlayer() const { return m_player != nullptr; }

    // Shows a state without loading anything (the gallery's pictures).
    void showForPicture(KazakhSongsPlayerState state);
    // Subscribes to the saved songs, makes the player and starts loading (not awaited).
    void start();
    QCoro::Task<> initializeScreen();
    QCoro::Task<> playSong(KazakhSongItem song, std::optional<QList<KazakhSongItem>> customQueue = std::nullopt,
        std::optional<QStringList> recommendationReasons = std::nullopt);
    QCoro::Task<> playNextTrack(bool fromCompletion = false);
    QCoro::Task<> playPreviousTrack();
    QCoro::Task<> togglePlayPause();
    QCoro::Task<> saveSongForOffline(KazakhSongItem song);
    QCoro::Task<> applyFilter(KazakhSongsFilter filter);
    QCoro::Task<> loadMoreSongs();
    // Reloads the performer list for the typed text; the song list stays.
    QCoro::Task<> refreshArtists(QString query);
    // Releases the listeners and the player; nothing updates afterwards.
    void dispose();
    // The player has played the current song to its end: record it, keep it, then the same or the next song.
    // A second report while the first is handled is ignored.
    QCoro::Task<> onTrackPlaybackCompleted();

    // The slider moved to a fraction of the total: the position follows at once and the player seeks.
    void seekToFraction(double fraction, std::chrono::milliseconds total);
    void toggleLyrics();
    void toggleShuffle();
    void toggleRepeat();
    void setSearchText(QString text);
    // A tap on a tab of the tabs bar: the saved tab shows the saved songs, leaving it brings the hits back, and
    // the four catalogue tabs change only the panel.
    QCoro::Task<> selectDimensionTab(KazakhSongsDimensionTab tab);
    // The summary row's clear button: no search, the genre tab instead of the saved one, the default filter.
    QCoro::Task<> clearFilters();

signals:
    void changed();
    // A message for the snack bar, shown for the time given.
    void snackRequested(QString message, int milliseconds);

private:
    void initAudioPlayer();
    void onCachedSongsUpdated();
    void onPlayerState(AudioPlayer::ProcessingState state);
    QCoro::Task<> stageDownload(KazakhSongItem song, bool showCaching);
    bool gone() const { return m_disposed; }
    void update() { emit changed(); }

    Dependencies m_deps;
    KazakhSongsPlayerState m_state;
    // Shared with the loads under way, which may outlive a disposal.
    std::shared_ptr<AudioPlayer> m_player;
    Subscription m_cachedSubscription;
    Subscription m_stateSubscription, m_playingSubscription, m_positionSubscription, m_durationSubscription;
    std::optional<QString> m_completionHandledSongId;
    // Newer calls own the result: overlapping filters and plays apply only the newest.
    quint64 m_filterGeneration = 0;
    quint64 m_playGeneration = 0;
    // The current song's source could not be opened: the player holds none of it, so play opens it again.
    bool m_sourceFailed = false;
    bool m_disposed = false;
};
