/*
 * Runs the songs tab: it loads the catalogue, keeps the list, filter and queue in `m_state`, and
 * drives the audio player. `start` subscribes to the saved songs and the player, then launches
 * `initializeScreen`; user actions and player events change the state and call `update`. Playback
 * goes through `playSong`, which `playNextTrack`, `playPreviousTrack` and the completion handler
 * call. Coroutines hold the service themselves and check the controller after waiting before they
 * touch its state. `m_playGeneration` and `m_filterGeneration` let a newer song or filter overrule
 * the answers of an older one.
 */
#include "app/controllers/songs/kazakh_songs_player_controller.h"

#include "app/controllers/songs/kazakh_songs_filter_panel.h"
#include "app/controllers/songs/kazakh_songs_player_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/songs/kazakh_songs_service.h"
#include "app/utils/network/openable_media_url.h"

#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

constexpr int kNextSnackMs = 3000;
constexpr int kSaveSnackMs = 2000;
constexpr int kFailureSnackMs = 3000;
constexpr int kCompletionPercent = 80;
constexpr qint64 kRestartSeconds = 5;

std::chrono::milliseconds durationOf(const KazakhSongItem &song)
{
    return std::chrono::milliseconds(std::llround(song.durationSec * 1000));
}

// The address as it is sent: encoded once. The service's addresses come cleaned and fully encoded already (a space
// as "%20", a Kazakh letter as its UTF-8 escapes), while a raw one still holds spaces or letters; the tolerant
// reading encodes what is not yet encoded and keeps the escapes that are, where encoding the text again would turn
// every "%" into "%25" and name another file.
QUrl encodedUrl(const QString &address)
{
    return QUrl(address.trimmed(), QUrl::TolerantMode);
}

} // namespace

// A user or country given here spares `initializeScreen` the matching lookup.
KazakhSongsPlayerController::KazakhSongsPlayerController(
    Dependencies deps, std::optional<UserModel> user, std::optional<QString> countryCode, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
    m_state.currentUser = std::move(user);
    m_state.countryCode = std::move(countryCode);
}

KazakhSongsPlayerController::~KazakhSongsPlayerController()
{
    dispose();
}

// Replaces the whole state and redraws; it starts no loading, subscriptions or playback.
void KazakhSongsPlayerController::showForPicture(KazakhSongsPlayerState state)
{
    m_state = std::move(state);
    update();
}

// The listeners are set up before the load begins. The load runs guarded because this method
// cannot await it.
void KazakhSongsPlayerController::start()
{
    m_cachedSubscription = m_deps.songs->cachedSongsNotifier().listen(
        [this](const QList<CachedKazakhSongEntry> &) { onCachedSongsUpdated(); });
    initAudioPlayer();
    GlobalErrorHandler::startGuarded(initializeScreen());
}

void KazakhSongsPlayerController::initAudioPlayer()
{
    try {
        if (m_deps.makePlayer)
            m_player = m_deps.makePlayer();
        if (!m_player)
            return;
        m_stateSubscription
            = m_player->onProcessingState([this](AudioPlayer::ProcessingState state) { onPlayerState(state); });
        m_playingSubscription = m_player->onPlaying([this](bool playing) {
            if (gone())
                return;
            // Sound has started once the player reports playing, so the buffering mark goes even
            // if no further processing state arrives.
            m_state.isPlaying = playing;
            if (playing)
                m_state.isBuffering = false;
            update();
        });
        // A player that could not open the current song reports only the song it held before.
        m_positionSubscription = m_player->onPosition([this](std::chrono::milliseconds position) {
            if (gone() || m_sourceFailed)
                return;
            m_state.position = position;
            update();
        });
        m_durationSubscription = m_player->onDuration([this](std::optional<std::chrono::milliseconds> duration) {
            // An unknown duration is ignored, which keeps the length that `playSong` took from the
            // song itself.
            if (gone() || !duration || m_sourceFailed)
                return;
            m_state.duration = *duration;
            update();
        });
    } catch (const std::exception &) {
        // The tab works without sound.
    }
}

void KazakhSongsPlayerController::onPlayerState(AudioPlayer::ProcessingState state)
{
    if (gone())
        return;
    using State = AudioPlayer::ProcessingState;
    m_state.isBuffering = state == State::Loading || state == State::Buffering;
    update();
    // A listener cannot await, so the follow-up runs as a guarded task of its own.
    if (state == State::Completed)
        GlobalErrorHandler::startGuarded(onTrackPlaybackCompleted());
}

void KazakhSongsPlayerController::onCachedSongsUpdated()
{
    if (gone())
        return;
    // The list is read back from the service; the one handed to the listener is not used.
    m_state.cachedEntries = m_deps.songs->cachedSongs();
    update();
}

QCoro::Task<> KazakhSongsPlayerController::initializeScreen()
{
    // The local pointer keeps the service alive across the waits even if the controller is
    // destroyed meanwhile. The `QPointer` below turns null in that case, so it has to be tested
    // before `gone()`, a call on this object.
    const std::shared_ptr<KazakhSongsService> songs = m_deps.songs;
    QPointer self = this;
    m_state.isLoading = true;
    update();
    if (!m_state.currentUser && m_deps.currentUser) {
        try {
            std::optional<UserModel> user = co_await m_deps.currentUser();
            if (!self || gone())
                co_return;
            m_state.currentUser = std::move(user);
        } catch (const std::exception &) {
        }
    }
    // This point is also reached after a lookup that failed while waiting, so the controller is
    // checked again before its members are read.
    if (!self || gone())
        co_return;
    if (!m_state.countryCode && m_deps.detectCountry) {
        try {
            std::optional<QString> country = co_await m_deps.detectCountry();
            if (!self || gone())
                co_return;
            m_state.countryCode = std::move(country);
        } catch (const std::exception &) {
        }
    }
    if (!self || gone())
        co_return;
    // From here to the next check the code touches only local values, so the long run of waits
    // needs no test of the controller in between.
    const std::optional<QString> country = m_state.countryCode;
    co_await songs->ensureCatalogLoaded();
    co_await songs->ensureCacheRegistryLoaded();
    const QList<CachedKazakhSongEntry> cached = co_await songs->getCachedSongs(country);
    const bool online = co_await songs->checkInternetAvailable();
    const QList<KazakhSongCategory> categories = co_await songs->getCategories(country);
    const QList<KazakhSongsFacetOption> genres = co_await songs->getGenreFacets(country);
    const QList<KazakhArtistSummary> artists = co_await songs->getTopArtists(country);
    const QList<KazakhSongsFacetOption> eras = co_await songs->getEraFacets(country);
    const QList<KazakhSongsFacetOption> years = co_await songs->getYearFacets(country);
    const QList<KazakhSongsFacetOption> styles = co_await songs->getStyleFacets(country);
    const QList<KazakhSongsFacetOption> moods = co_await songs->getMoodFacets(country);
    if (!self || gone())
        co_return;
    KazakhSongsDimensionTab tab = m_state.dimensionTab;
    KazakhSongsFilter filter = m_state.filter;
    // Starting offline opens the saved songs instead of the filter held in the state.
    if (!online) {
        tab = KazakhSongsDimensionTab::offlineSaved;
        filter = KazakhSongsFilter::offlineFilter();
    }
    // Raising the number makes an `applyFilter` still waiting drop its answer; one that starts
    // after this makes the load skip its own list further down.
    const quint64 generation = ++m_filterGeneration;
    const PagedKazakhSongsResult page = co_await songs->getSongs(filter, country);
    if (!self || gone())
        co_return;
    m_state.hasInternet = online;
    m_state.cachedEntries = cached;
    m_state.categories = categories;
    m_state.genreFacets = genres;
    m_state.topArtists = artists;
    m_state.eraFacets = eras;
    m_state.yearFacets = years;
    m_state.styleFacets = styles;
    m_state.moodFacets = moods;
    m_state.dimensionTab = tab;
    if (generation == m_filterGeneration) {
        // A filter chosen meanwhile keeps its own list.
        m_state.filter = filter;
        m_state.songs = page.items;
        m_state.totalCount = page.totalCount;
        m_state.currentPage = page.page;
        m_state.totalPages = page.totalPages;
        m_state.isLoading = false;
    }
    // The first song is put on the card without being played: from the loaded page, or from the
    // saved songs if the page is empty. With neither, the card has no song.
    if (!m_state.currentSong) {
        if (!page.items.isEmpty()) {
            m_state.currentSong = page.items.first();
            m_state.queue = page.items;
            m_state.queueIndex = 0;
        } else if (!cached.isEmpty()) {
            m_state.currentSong = cached.first().song;
            m_state.queue.clear();
            for (const CachedKazakhSongEntry &entry : cached)
                m_state.queue.append(entry.song);
            m_state.queueIndex = 0;
        }
        // The song's own length stands in until the player reports one.
        if (m_state.currentSong)
            m_state.duration = durationOf(*m_state.currentSong);
    }
    update();
}

// The parameters are taken by value because the coroutine outlives the call expression; a
// reference into `m_state.queue` would dangle once the queue is replaced below.
QCoro::Task<> KazakhSongsPlayerController::playSong(
    KazakhSongItem song, std::optional<QList<KazakhSongItem>> customQueue, std::optional<QStringList> reasons)
{
    const std::shared_ptr<KazakhSongsService> songs = m_deps.songs;
    QPointer self = this;
    // Raised before the first wait, so that of two quick choices the earlier call stops at its
    // next check. Clearing the failure mark lets position and duration reports through again.
    const quint64 generation = ++m_playGeneration;
    m_sourceFailed = false;
    // The state changes only after this record is made, so if it throws the card still shows the
    // previous song.
    co_await songs->recordSongPlayed(song);
    if (!self || gone() || generation != m_playGeneration)
        co_return;

    // A queue from the caller comes first, then the list on view, then the song alone.
    QList<KazakhSongItem> queue = customQueue ? *customQueue
        : !m_state.songs.isEmpty()            ? m_state.songs
                                              : QList<KazakhSongItem> {song};
    // The index stays 0 if the queue does not hold the song.
    int index = 0;
    for (int i = 0; i < queue.size(); ++i) {
        if (queue[i].id == song.id) {
            index = i;
            break;
        }
    }
    m_state.queue = std::move(queue);
    m_state.queueIndex = index;
    // The new song is shown before its address is resolved, so the card does not wait for the
    // service.
    m_state.currentSong = song;
    m_state.recommendationReasons = reasons.value_or(QStringList {});
    m_state.position = std::chrono::milliseconds(0);
    m_state.duration = durationOf(song);
    m_state.isBuffering = true;
    update();

    const KazakhSongPlaybackInfo source = co_await songs->resolvePlayback(song, m_state.countryCode);
    if (!self || gone() || generation != m_playGeneration)
        co_return;
    // The resolved lyrics only fill a gap; lyrics the song already carries are not replaced.
    if (source.lyrics && !source.lyrics->trimmed().isEmpty()
        && (!m_state.currentSong->lyrics || m_state.currentSong->lyrics->isEmpty()))
        m_state.currentSong = m_state.currentSong->copyWith(source.lyrics);
    // A local source also needs a path; without one the song is loaded by its address and counts
    // as coming from the network.
    const bool fromDevice = source.isLocal && source.localFilePath && !source.localFilePath->isEmpty();
    m_state.isPlayingFromDevice = fromDevice;

    // A copy of its own keeps the player object alive through the waits, although `dispose`
    // empties `m_player`.
    const std::shared_ptr<AudioPlayer> player = m_player;
    if (!player) {
        // Nothing can sound, so the song is not shown as playing; the copy for offline listening still starts.
        m_state.isBuffering = false;
        update();
        if (!fromDevice)
            GlobalErrorHandler::startGuarded(stageDownload(song, false));
        co_return;
    }
    update();

    // C++ forbids `co_await` inside a catch handler, so the handlers below only set flags and the
    // waiting work follows after them.
    bool failed = false;
    bool fromNetwork = false;
    try {
        if (!fromDevice) {
            // The lambda captures by reference, which holds only because each of its tasks is
            // awaited here while `player` is still in scope.
            const auto loadUrl = [&player](const QString &address) -> QCoro::Task<> {
                const QUrl url = encodedUrl(address);
                // Song addresses are https only (no regional http twin): the service has cleaned them already.
                if (address.trimmed().isEmpty() || !openableMediaUrl::isOpenable(url, {}))
                    throw std::runtime_error("not a playable address");
                co_await player->setUrl(url);
            };
            bool primaryFailed = false;
            try {
                co_await loadUrl(source.playUrl);
            } catch (const std::exception &) {
                primaryFailed = true;
            }
            // The second address is tried once. If there is none, or it fails too, the exception
            // reaches the outer handler, which counts the song as failed.
            if (primaryFailed) {
                if (!self || gone() || generation != m_playGeneration)
                    co_return;
                if (!source.fallbackUrl || source.fallbackUrl->isEmpty())
                    throw std::runtime_error("no fallback address");
                co_await loadUrl(*source.fallbackUrl);
            }
            fromNetwork = true;
        } else {
            co_await player->setFilePath(KazakhSongsService::resolveLocalPlaybackStreamUrl(*source.localFilePath));
        }
        if (!self || gone() || generation != m_playGeneration)
            co_return;
        // The download for offline use starts only once an address has loaded and the song is
        // still the chosen one. It runs beside the playback, which does not wait for it.
        if (fromNetwork) {
            m_state.isAutoCaching = true;
            update();
            GlobalErrorHandler::startGuarded(stageDownload(song, true));
        }
        co_await player->play();
    } catch (const std::exception &) {
        failed = true;
    }
    // A failure of a song that has since been replaced is dropped without a message.
    if (!failed || !self || gone() || generation != m_playGeneration)
        co_return;
    // Set before the position is reset, so later reports from the player cannot overwrite it. The
    // mark also makes `togglePlayPause` open the song anew instead of resuming.
    m_sourceFailed = true;
    // The bar shows the song that failed, not where the one before it had got to.
    m_state.position = std::chrono::milliseconds(0);
    m_state.duration = durationOf(song);
    emit snackRequested(KazakhSongsTexts::cannotPlay, kFailureSnackMs);
    const bool online = co_await songs->checkInternetAvailable();
    if (!self || gone())
        co_return;
    m_state.isBuffering = false;
    m_state.isPlaying = false;
    // Without a connection the tab moves to the saved songs; the filter follows after the redraw,
    // as it needs another wait.
    if (!online) {
        m_state.hasInternet = false;
        m_state.dimensionTab = KazakhSongsDimensionTab::offlineSaved;
    }
    update();
    if (!online)
        co_await applyFilter(KazakhSongsFilter::offlineFilter());
}

// A failed download is swallowed, since playback does not depend on it, and the caching mark is
// cleared either way. Without `showCaching` the state is left alone.
QCoro::Task<> KazakhSongsPlayerController::stageDownload(KazakhSongItem song, bool showCaching)
{
    const std::shared_ptr<KazakhSongsService> songs = m_deps.songs;
    QPointer self = this;
    try {
        co_await songs->prepareSongStagingDownload(song);
    } catch (const std::exception &) {
    }
    if (showCaching && self && !gone()) {
        m_state.isAutoCaching = false;
        update();
    }
}

QCoro::Task<> KazakhSongsPlayerController::playNextTrack(bool fromCompletion)
{
    const std::shared_ptr<KazakhSongsService> songs = m_deps.songs;
    QPointer self = this;
    // After a completed song this part is skipped, because `onTrackPlaybackCompleted` has already
    // recorded the listening.
    if (!fromCompletion && m_state.currentSong) {
        const KazakhSongItem song = *m_state.currentSong;
        const qint64 listened = std::chrono::duration_cast<std::chrono::seconds>(m_state.position).count();
        qint64 length = std::chrono::duration_cast<std::chrono::seconds>(m_state.duration).count();
        // The order is the shown duration, then the song's own length. If both are below one
        // second the share is 0 and the song counts as skipped.
        if (length < 1)
            length = std::llround(song.durationSec);
        // 150 s of 200 s is 75 percent, a skip; 160 s is 80 percent and counts as completed. The
        // clamp covers a position beyond the length.
        const qint64 percent = length < 1 ? 0 : std::clamp<qint64>(listened * 100 / length, 0, 100);
        if (percent < kCompletionPercent)
            co_await songs->recordSongSkipped(song, percent, listened);
        else
            co_await songs->recordSongCompleted(song, listened);
        if (!self || gone())
            co_return;
    }
    // One of these is enough to limit the choice to the saved songs: no connection, the saved tab,
    // or a saved-only filter.
    const bool offlineOnly = !m_state.hasInternet || m_state.dimensionTab == KazakhSongsDimensionTab::offlineSaved
        || m_state.filter.onlyCachedOffline;
    std::optional<QList<KazakhSongItem>> candidates;
    if (offlineOnly) {
        QList<KazakhSongItem> saved;
        for (const CachedKazakhSongEntry &entry : m_state.cachedEntries)
            saved.append(entry.song);
        // Passed even when empty, so that with nothing saved the service gets an empty list rather
        // than no list.
        candidates = saved;
    } else if (m_state.queue.size() >= 2) {
        candidates = m_state.queue;
    }
    const std::optional<QString> country = m_state.countryCode;
    const std::optional<KazakhSongItem> current = m_state.currentSong;
    const std::optional<QString> category = m_state.filter.category;
    std::optional<RecommendedKazakhSongItem> next
        = co_await songs->recommendNextSong(candidates, country, current, offlineOnly, category);
    // When the queue yields nothing, the service is asked again without candidates. With
    // `offlineOnly` set there is no second request.
    if (!next && !offlineOnly)
        next = co_await songs->recommendNextSong(std::nullopt, country, current, false, category);
    if (!self || gone())
        co_return;
    if (!next) {
        m_state.isPlaying = false;
        m_state.isBuffering = false;
        update();
        emit snackRequested(KazakhSongsTexts::noNextSong, kNextSnackMs);
        co_return;
    }
    QList<KazakhSongItem> queue = m_state.queue;
    const bool present
        = std::any_of(queue.begin(), queue.end(), [&](const KazakhSongItem &song) { return song.id == next->song.id; });
    // A song from outside the queue is added at its end, so `playSong` finds its index: for A, B
    // and a chosen D the queue becomes A, B, D with index 2.
    if (!present)
        queue.append(next->song);
    co_await playSong(next->song, queue, next->matchReasons);
}

QCoro::Task<> KazakhSongsPlayerController::playPreviousTrack()
{
    if (m_state.queue.isEmpty())
        co_return;
    // From five seconds on, going back restarts the current song; earlier, or without a player, it
    // moves to the previous one.
    if (std::chrono::duration_cast<std::chrono::seconds>(m_state.position).count() >= kRestartSeconds && m_player) {
        const std::shared_ptr<AudioPlayer> player = m_player;
        co_await player->seek(std::chrono::milliseconds(0));
        co_return;
    }
    const qsizetype length = m_state.queue.size();
    // The remainder of a negative number is negative in C++, hence the added length: from index 0
    // of 4, -1 becomes 3, the last song.
    const qsizetype index = ((m_state.queueIndex - 1) % length + length) % length;
    co_await playSong(m_state.queue[index], m_state.queue);
}

QCoro::Task<> KazakhSongsPlayerController::togglePlayPause()
{
    // With no song on the card the first listed one plays, else the first saved one; with neither
    // the call does nothing.
    if (!m_state.currentSong) {
        if (!m_state.songs.isEmpty())
            co_await playSong(m_state.songs.first());
        else if (!m_state.cachedEntries.isEmpty())
            co_await playSong(m_state.cachedEntries.first().song);
        co_return;
    }
    const std::shared_ptr<AudioPlayer> player = m_player;
    if (!player) {
        if (m_state.isPlaying) {
            m_state.isPlaying = false;
            update();
        } else {
            co_await playSong(*m_state.currentSong, m_state.queue);
        }
        co_return;
    }
    if (m_state.isPlaying) {
        // `isPlaying` is not changed here; the player's own report does that through the listener.
        co_await player->pause();
        co_return;
    }
    using State = AudioPlayer::ProcessingState;
    const State state = player->processingState();
    // An idle player has no source loaded, as with the song that `initializeScreen` merely shows.
    // In these cases `playSong` has to open it; otherwise the paused song resumes where it was.
    if (state == State::Idle || state == State::Completed || m_sourceFailed)
        co_await playSong(*m_state.currentSong, m_state.queue);
    else
        co_await player->play();
}

QCoro::Task<> KazakhSongsPlayerController::onTrackPlaybackCompleted()
{
    // A repeated completion report for the same song is ignored while the first is being handled,
    // which would otherwise record it twice and advance twice.
    if (!m_state.currentSong || m_completionHandledSongId == m_state.currentSong->id)
        co_return;
    const std::shared_ptr<KazakhSongsService> songs = m_deps.songs;
    QPointer self = this;
    const KazakhSongItem song = *m_state.currentSong;
    m_completionHandledSongId = song.id;
    // The exception is kept so that the mark can be cleared first, then thrown again for the
    // caller.
    std::exception_ptr failure;
    try {
        co_await songs->recordSongCompleted(song, std::llround(song.durationSec));
        const std::optional<CachedKazakhSongEntry> entry = co_await songs->cacheSongOnPlaybackCompleted(song);
        if (self && !gone() && entry) {
            m_state.cachedEntries = songs->cachedSongs();
            update();
        }
        // Playback goes on even when no saved copy came back. Repeat plays the same song in the
        // same queue, and otherwise `true` tells the next step that the listening is already
        // recorded.
        if (self && !gone()) {
            if (m_state.repeatOne)
                co_await playSong(song, m_state.queue);
            else
                co_await playNextTrack(true);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        m_completionHandledSongId.reset();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> KazakhSongsPlayerController::saveSongForOffline(KazakhSongItem song)
{
    const std::shared_ptr<KazakhSongsService> songs = m_deps.songs;
    QPointer self = this;
    if (songs->isSongCachedSync(song.id)) {
        emit snackRequested(KazakhSongsTexts::alreadySaved(song.title), kSaveSnackMs);
        co_return;
    }
    // A second request for a song that is still being saved is ignored.
    if (m_state.savingSongIds.contains(song.id))
        co_return;
    m_state.savingSongIds.insert(song.id);
    update();
    std::exception_ptr failure;
    try {
        const std::optional<CachedKazakhSongEntry> entry = co_await songs->cacheSongOnPlaybackCompleted(song);
        if (self && !gone()) {
            // The saved list is read again whatever the result, but the message appears only with
            // an entry.
            m_state.cachedEntries = songs->cachedSongs();
            if (entry)
                emit snackRequested(KazakhSongsTexts::savedNow(song.title), kSaveSnackMs);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The saving mark goes before the exception is passed on; if it stayed, later requests for
    // this song would be ignored.
    if (self && !gone()) {
        m_state.savingSongIds.remove(song.id);
        update();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> KazakhSongsPlayerController::applyFilter(KazakhSongsFilter filter)
{
    const std::shared_ptr<KazakhSongsService> songs = m_deps.songs;
    QPointer self = this;
    // With filter A numbered 5 and B numbered 6, a late answer for A finds 6 and is dropped. A
    // leaves `isLoading` on, since that mark now belongs to B.
    const quint64 generation = ++m_filterGeneration;
    filter.page = 1;
    m_state.filter = filter;
    m_state.isLoading = true;
    update();
    const PagedKazakhSongsResult page = co_await songs->getSongs(filter, m_state.countryCode);
    if (!self || gone() || generation != m_filterGeneration)
        co_return;
    m_state.songs = page.items;
    m_state.totalCount = page.totalCount;
    m_state.currentPage = page.page;
    m_state.totalPages = page.totalPages;
    m_state.isLoading = false;
    update();
}

QCoro::Task<> KazakhSongsPlayerController::loadMoreSongs()
{
    // One page is fetched at a time, and none beyond the last.
    if (m_state.isLoadingMore || m_state.currentPage >= m_state.totalPages)
        co_return;
    const std::shared_ptr<KazakhSongsService> songs = m_deps.songs;
    QPointer self = this;
    // The number is read but not raised, because a further page extends the current list and does
    // not replace it.
    const quint64 generation = m_filterGeneration;
    m_state.isLoadingMore = true;
    update();
    // The page number advances in a copy that is stored only on success, so a failed load asks for
    // the same page next time.
    KazakhSongsFilter filter = m_state.filter;
    filter.page = m_state.currentPage + 1;
    PagedKazakhSongsResult page;
    std::exception_ptr failure;
    try {
        page = co_await songs->getSongs(filter, m_state.countryCode);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || gone())
        co_return;
    // Cleared even after a failure or a change of filter; left on, it would block further pages.
    m_state.isLoadingMore = false;
    // A filter chosen meanwhile owns the list: the page of the old one is dropped.
    if (!failure && generation == m_filterGeneration) {
        m_state.filter = filter;
        m_state.songs = m_state.songs + page.items;
        m_state.currentPage = page.page;
        m_state.totalPages = page.totalPages;
    }
    update();
    if (failure)
        std::rethrow_exception(failure);
}

// The query goes only into this request and is not stored; the country and category come from the
// current state.
QCoro::Task<> KazakhSongsPlayerController::refreshArtists(QString query)
{
    const std::shared_ptr<KazakhSongsService> songs = m_deps.songs;
    QPointer self = this;
    QList<KazakhArtistSummary> artists;
    try {
        artists = co_await songs->getTopArtists(m_state.countryCode, m_state.filter.category, query);
    } catch (const std::exception &) {
        co_return; // the previous list stays
    }
    if (!self || gone())
        co_return;
    m_state.topArtists = std::move(artists);
    update();
}

QCoro::Task<> KazakhSongsPlayerController::selectDimensionTab(KazakhSongsDimensionTab tab)
{
    m_state.dimensionTab = tab;
    update();
    // The rule looks at the filter still in force: from a saved-only filter a move to another tab
    // loads the hits, while between ordinary tabs the list stays.
    const std::optional<KazakhSongsFilter> filter = kazakhSongsPanel::filterForTab(tab, m_state.filter);
    if (filter)
        co_await applyFilter(*filter);
}

QCoro::Task<> KazakhSongsPlayerController::clearFilters()
{
    m_state.searchText.clear();
    // The tab is changed without a redraw of its own, because `applyFilter` publishes it together
    // with the new filter.
    if (m_state.dimensionTab == KazakhSongsDimensionTab::offlineSaved)
        m_state.dimensionTab = KazakhSongsDimensionTab::genre;
    co_await applyFilter(KazakhSongsFilter::defaultFilter());
}

void KazakhSongsPlayerController::seekToFraction(double fraction, std::chrono::milliseconds total)
{
    // 0.25 of 200000 ms gives 50000 ms. The fraction is not limited here, so the caller must keep
    // it between 0 and 1.
    const auto target = std::chrono::milliseconds(std::llround(fraction * double(total.count())));
    // The position is set at once so that the bar does not wait for the player to report it.
    m_state.position = target;
    update();
    // The lambda captures nothing: its parameters are copied into the coroutine, while captures
    // would vanish with the temporary lambda at the end of this statement.
    if (const std::shared_ptr<AudioPlayer> player = m_player)
        GlobalErrorHandler::startGuarded(
            [](std::shared_ptr<AudioPlayer> player, std::chrono::milliseconds at) -> QCoro::Task<> {
                co_await player->seek(at);
            }(player, target));
}

void KazakhSongsPlayerController::toggleLyrics()
{
    m_state.showLyrics = !m_state.showLyrics;
    update();
}

void KazakhSongsPlayerController::toggleShuffle()
{
    m_state.shuffleEnabled = !m_state.shuffleEnabled;
    update();
}

// The flag is read only when a song completes; asking for the next track by hand moves on
// regardless.
void KazakhSongsPlayerController::toggleRepeat()
{
    m_state.repeatOne = !m_state.repeatOne;
    update();
}

// Stores the text without a redraw and without starting a search.
void KazakhSongsPlayerController::setSearchText(QString text)
{
    m_state.searchText = std::move(text);
}

void KazakhSongsPlayerController::dispose()
{
    // The destructor calls this too, so a second run must do nothing.
    if (m_disposed)
        return;
    m_disposed = true;
    // The subscriptions end before the player is released, so its last events do not reach this
    // object.
    m_cachedSubscription.cancel();
    m_stateSubscription.cancel();
    m_playingSubscription.cancel();
    m_positionSubscription.cancel();
    m_durationSubscription.cancel();
    // `std::exchange` empties the member at once, and the task owns the player until its disposal
    // has finished, even if this controller is destroyed first.
    if (const std::shared_ptr<AudioPlayer> player = std::exchange(m_player, nullptr)) {
        GlobalErrorHandler::startGuarded(
            [](std::shared_ptr<AudioPlayer> player) -> QCoro::Task<> { co_await player->dispose(); }(player));
    }
}
