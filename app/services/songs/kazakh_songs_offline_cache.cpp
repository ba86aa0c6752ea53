// The offline song cache of the songs tab: song files in the songs folder, a registry kept in memory and
// stored twice (a manifest beside the files and a preference), and downloads staged before they are committed.
#include "app/services/songs/kazakh_songs_offline_cache.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/http_stream.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/songs/kazakh_song_files.h"
#include "app/services/songs/kazakh_song_urls.h"
#include "app/services/songs/kazakh_songs_service.h"
#include "app/storage/kv_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/files/atomic_file.h"
#include "app/utils/files/partial_file.h"
#include "app/utils/json/json.h"
#include "engine/thread_hand_off.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

KazakhSongsOfflineCache::KazakhSongsOfflineCache(KazakhSongsService &service)
    : m_service(service)
{
}

// Staging downloads hold this flag through a shared pointer and read it when they resume, before
// touching a member again.
KazakhSongsOfflineCache::~KazakhSongsOfflineCache()
{
    *m_alive = false;
}

QString KazakhSongsOfflineCache::songFilePath(const QString &songId) const
{
    return QDir(m_service.context().songsFolder).filePath(songFiles::songFileName(songId));
}

// Staged files have their own folder and suffix, and the registry accepts only files directly
// inside the songs folder, so an uncommitted download is not taken for a cached song.
QString KazakhSongsOfflineCache::stagingFilePath(const QString &songId) const
{
    return QDir(QDir(m_service.context().songsFolder).filePath(songFiles::kStagingFolder))
        .filePath(songFiles::songFileName(songId) + u".part"_s);
}

// Returns copies, so a caller may erase from the registry while walking the result. Newest first;
// entries of the same time keep the map's key order.
QList<CachedKazakhSongEntry> KazakhSongsOfflineCache::sortedCachedEntries(
    const std::optional<QString> &countryCode) const
{
    QList<CachedKazakhSongEntry> entries;
    for (const auto &[key, entry] : m_cacheRegistry)
        if (entry.song.shouldAppearForCountry(countryCode))
            entries.append(entry);
    std::stable_sort(entries.begin(), entries.end(),
        [](const CachedKazakhSongEntry &a, const CachedKazakhSongEntry &b) { return a.cachedAt > b.cachedAt; });
    return entries;
}

// The stored snapshot is renewed before the change is announced, so a listener that reads it sees
// the list it was sent.
void KazakhSongsOfflineCache::notifyCachedSongsChanged()
{
    m_cachedSongs = sortedCachedEntries(std::nullopt);
    m_cachedSongsChanged.add(m_cachedSongs);
}

// Both stores are written from one snapshot taken before the wait, so they hold the same entries
// even if the registry changes meanwhile.
QCoro::Task<> KazakhSongsOfflineCache::persistCacheRegistry()
{
    const QList<CachedKazakhSongEntry> entries = sortedCachedEntries(std::nullopt);
    ordered_json manifest = ordered_json::array();
    QStringList encoded;
    for (const CachedKazakhSongEntry &entry : entries) {
        manifest.push_back(entry.toJson());
        encoded.append(entry.toEncodedJson());
    }
    const std::string text = json::compact(manifest);
    // A failed write leaves the registry in memory; the next persist writes both stores again in full.
    (void)writeFileAtomically(QDir(m_service.context().songsFolder).filePath(songFiles::kManifestName),
        QByteArrayView(text.data(), qsizetype(text.size())));
    // A failed preference write is swallowed so that it does not fail the caller's own work, and
    // the listeners are told all the same.
    try {
        co_await m_service.context().preferences.setStringList(KazakhSongsService::kCachedEntriesKey, encoded);
    } catch (...) {
    }
    notifyCachedSongsChanged();
}

QCoro::Task<> KazakhSongsOfflineCache::ensureCacheRegistryLoaded()
{
    if (m_cacheRegistryLoaded)
        co_return;
    // Set before the work below, so that the clean-up runs once, while nothing is staged. A later
    // run would delete files that downloads have staged since.
    m_cacheRegistryLoaded = true;
    removeLeftovers();
    co_await reloadCacheRegistryFromStorage();
}

void KazakhSongsOfflineCache::removeLeftovers()
{
    // Nothing is staged yet in this session: every staged file is a leftover, a half one perhaps. In the songs
    // folder only the hidden temporaries of a move that was cut are. A few names: no worker needed.
    QDir staging(QDir(m_service.context().songsFolder).filePath(songFiles::kStagingFolder));
    // The listing is complete before the first removal, so deleting while walking it is fine.
    // Hidden has to be asked for, or a plain listing of files leaves the temporaries out.
    for (const QString &name : staging.entryList(QDir::Files | QDir::Hidden | QDir::System))
        staging.remove(name);
    QDir songs(m_service.context().songsFolder);
    for (const QString &name : songs.entryList({u".zelmora_song_*"_s}, QDir::Files | QDir::Hidden | QDir::System))
        songs.remove(name);
}

// Gathers into a separate map and then replaces the registry whole. The manifest is read first and
// the preference fills in what it lacks, so either store alone can restore the cache.
QCoro::Task<> KazakhSongsOfflineCache::reloadCacheRegistryFromStorage()
{
    const QDateTime now = m_service.context().clock.nowUtc();
    const QString folder = m_service.context().songsFolder;
    // Only files of the songs folder count: a stored path elsewhere is never taken for a cached song.
    const auto usable = [&](const CachedKazakhSongEntry &entry) {
        return songFiles::isDirectlyInside(entry.localFilePath, folder)
            && songFiles::isValidAudioFile(entry.localFilePath);
    };
    std::map<QString, CachedKazakhSongEntry> gathered;
    QFile manifest(QDir(folder).filePath(songFiles::kManifestName));
    // A manifest that is absent, unreadable or not an array is passed over, leaving the preference
    // as the source.
    if (manifest.exists() && manifest.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = manifest.readAll();
        const std::optional<ordered_json> root = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
        if (root && root->is_array()) {
            for (const ordered_json &item : *root) {
                if (!item.is_object())
                    continue;
                CachedKazakhSongEntry entry = CachedKazakhSongEntry::fromJson(item, now);
                // An entry whose file has gone is dropped from memory only; the stores lose it at
                // the next persist.
                if (entry.song.id.isEmpty() || !usable(entry))
                    continue;
                gathered[entry.song.id.toUpper()] = entry;
            }
        }
    }
    for (const QString &text :
        m_service.context().preferences.getStringList(KazakhSongsService::kCachedEntriesKey).value_or(QStringList())) {
        const QByteArray utf8 = text.toUtf8();
        const std::optional<ordered_json> root = json::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
        if (!root)
            break; // a damaged text ends the list
        if (!root->is_object())
            continue;
        CachedKazakhSongEntry entry = CachedKazakhSongEntry::fromJson(*root, now);
        const QString key = entry.song.id.toUpper();
        // An entry from the manifest is not replaced, and among repeated preference texts the
        // first usable one is kept.
        if (key.isEmpty() || gathered.contains(key) || !usable(entry))
            continue;
        gathered[key] = entry;
    }
    m_cacheRegistry = std::move(gathered);
    notifyCachedSongsChanged();
    co_return;
}

// Checks each file as it lists the songs. Entries whose file is no longer valid leave the
// registry, which is persisted once after the loop and not once per song.
QCoro::Task<QList<CachedKazakhSongEntry>> KazakhSongsOfflineCache::getCachedSongs(std::optional<QString> countryCode)
{
    co_await ensureCacheRegistryLoaded();
    QList<CachedKazakhSongEntry> kept;
    bool removed = false;
    for (const CachedKazakhSongEntry &entry : sortedCachedEntries(countryCode)) {
        if (songFiles::isValidAudioFile(entry.localFilePath)) {
            kept.append(entry);
        } else {
            m_cacheRegistry.erase(entry.song.key());
            removed = true;
        }
    }
    if (removed)
        co_await persistCacheRegistry();
    co_return kept;
}

QCoro::Task<std::optional<CachedKazakhSongEntry>> KazakhSongsOfflineCache::getCachedEntry(QString songId)
{
    co_await ensureCacheRegistryLoaded();
    // The same form as the registry's keys: " ab12 " finds the entry AB12.
    const QString key = songId.trimmed().toUpper();
    const auto found = m_cacheRegistry.find(key);
    if (found == m_cacheRegistry.end())
        co_return std::nullopt;
    if (songFiles::isValidAudioFile(found->second.localFilePath)) {
        const CachedKazakhSongEntry entry = found->second;
        co_return entry;
    }
    // The entry goes together with its missing or invalid file; otherwise it would stay listed as
    // cached. Persisting also announces the change.
    m_cacheRegistry.erase(found);
    co_await persistCacheRegistry();
    co_return std::nullopt;
}

// Does not load the registry, so it answers false until one of the asynchronous calls has done so.
// Being const, it leaves a stale entry in place and merely reports false.
bool KazakhSongsOfflineCache::isSongCachedSync(const QString &songId) const
{
    const auto found = m_cacheRegistry.find(songId.trimmed().toUpper());
    return found != m_cacheRegistry.end() && songFiles::isValidAudioFile(found->second.localFilePath);
}

// Gives a local path to play: the cached file if there is one, otherwise the staged download. The
// result is nullopt when the song may not be downloaded, has no key, or no candidate could be
// fetched.
QCoro::Task<std::optional<QString>> KazakhSongsOfflineCache::prepareSongStagingDownload(KazakhSongItem song)
{
    if (!song.offlineDownloadAllowed)
        co_return std::nullopt;
    co_await ensureCacheRegistryLoaded();
    const std::optional<CachedKazakhSongEntry> entry = co_await getCachedEntry(song.id);
    if (entry) {
        const QString path = entry->localFilePath;
        co_return path;
    }
    const QString key = song.key();
    if (key.isEmpty())
        co_return std::nullopt;
    // One download per song key: later callers join the one in flight.
    const std::function<QCoro::Task<std::optional<QString>>()> start
        = [this, song] { return downloadSongToStaging(song); };
    std::optional<QString> staged = co_await m_downloads[key].run(start);
    co_return staged;
}

// Drops what was fetched for a song that is not to be kept. While the song is being committed
// nothing happens, as the commit still needs the staged file.
void KazakhSongsOfflineCache::discardStagedSong(const KazakhSongItem &song)
{
    const QString key = song.key();
    if (key.isEmpty() || m_committing.contains(key))
        return;
    if (const auto running = m_stagingCancels.find(key); running != m_stagingCancels.end())
        running->second.cancel(); // its temporary file goes with it
    QFile::remove(stagingFilePath(song.id));
}

// Tries the song's own addresses first, primary before fallback, and asks the server only when it
// has neither. The first candidate that arrives whole ends the search; a valid file staged earlier
// is returned without any request.
QCoro::Task<std::optional<QString>> KazakhSongsOfflineCache::downloadSongToStaging(KazakhSongItem song)
{
    const QString target = stagingFilePath(song.id);
    if (songFiles::isValidAudioFile(target))
        co_return target;
    QStringList candidates;
    if (const QString primary = song.primaryStreamUrl(); !primary.isEmpty())
        candidates.append(primary);
    if (const std::optional<QString> fallback = song.fallbackStreamUrl(); fallback && !fallback->isEmpty())
        candidates.append(*fallback);
    // A download shared through the single flight may outlive the service; it stops after its current candidate.
    const std::shared_ptr<bool> alive = m_alive;
    if (candidates.isEmpty()) {
        // A catalogue song names no stream of its own: the server's play answer does, as when it is played.
        const std::optional<KazakhSongPlaybackInfo> served = co_await m_service.servedPlayback(song, std::nullopt);
        // The flag is read first because the object may have gone during the wait; from there on
        // members are used again.
        if (!*alive || !served)
            co_return std::nullopt;
        candidates.append(served->playUrl);
        if (served->fallbackUrl && !served->fallbackUrl->isEmpty())
            candidates.append(*served->fallbackUrl);
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        co_return std::nullopt;
    const QString key = song.key();
    const CancellationToken cancel;
    // discardStagedSong finds the token by key and cancels it. The loop below reads the same
    // token, so a cancelled download does not move on to its next candidate.
    m_stagingCancels[key] = cancel;
    std::optional<QString> staged;
    for (const QString &candidate : candidates) {
        if (!*alive || cancel.isCancelled())
            break;
        // Checked for each candidate, so a refused primary address still leaves the fallback its
        // chance.
        const std::optional<QString> url = songUrls::safeSongUrl(candidate, m_service.context().api.settings());
        if (!url)
            continue; // not https: never fetched
        QCoro::Task<bool> downloading = downloadCandidate(*url, target, cancel); // named: see CONTRIBUTING.md
        if (co_await std::move(downloading)) {
            staged = target;
            break;
        }
    }
    // After the last wait the map may be gone together with the object, hence the test before it
    // is touched.
    if (*alive)
        m_stagingCancels.erase(key); // the flight runs one download per key at a time
    co_return staged;
}

// True means the target is in place. Any exception on the way is turned into false, so the caller
// can go on to the next candidate. The parameters are taken by value because the coroutine needs
// them after it has been suspended.
QCoro::Task<bool> KazakhSongsOfflineCache::downloadCandidate(QString url, QString target, CancellationToken cancel)
{
    // The body streams into a hidden temporary file beside the target, which becomes the ".part" only once
    // complete: a cut, killed or oversized download never leaves a file that looks valid.
    auto part = std::make_shared<PartialFile>(PartialFile::pathBeside(target));
    try {
        HttpRequest request("GET", QUrl(url, QUrl::TolerantMode));
        request.cancellation = cancel;
        std::unique_ptr<HttpStream> stream = co_await openWithin(m_service.context().http, m_service.context().clock,
            KazakhSongsService::kDownloadTimeout, std::move(request));
        // A web page can arrive with status 200 as well, so the type is checked along with the
        // status before a file is opened.
        const QByteArray type = stream->headers().value("content-type").value_or(QByteArray()).toLower();
        if (stream->status() != 200 || type.contains("text/html") || !part->open())
            co_return false;
        while (true) {
            // An empty piece marks the end of the body.
            const QByteArray piece = co_await stream->read();
            if (piece.isEmpty())
                break;
            // The size is tested before the write, so the file does not grow past the limit. A
            // song that would cross it is dropped whole, not cut short; one of exactly the limit
            // passes.
            if (part->size() + piece.size() > KazakhSongsService::kMaxSongBytes || !part->write(piece)) {
                part->discard();
                co_return false;
            }
        }
        // A file of exactly the minimum size is refused too. Closing comes before the commit and
        // its result counts, as a file that did not close properly must not become the target.
        if (part->size() <= songFiles::kMinimumAudioBytes || !part->close()) {
            part->discard();
            co_return false;
        }
        const QString from = part->path();
        // After the release this function answers for the temporary file itself, which is why a
        // failed commit removes it by path below.
        part->release();
        QCoro::Task<bool> committing = threadHandOff::run([from, target] { return PartialFile::commit(from, target); });
        const bool committed = co_await std::move(committing);
        if (!committed)
            QFile::remove(from);
        co_return committed;
    } catch (...) {
        part->discard();
        co_return false;
    }
}

// Records one full listen. A song already cached keeps its file and size and its count rises by
// one, say from 2 to 3; otherwise the staged or newly downloaded file is moved into the songs
// folder and the count starts at 1.
QCoro::Task<std::optional<CachedKazakhSongEntry>> KazakhSongsOfflineCache::cacheSongOnPlaybackCompleted(
    KazakhSongItem song)
{
    if (!song.offlineDownloadAllowed)
        co_return std::nullopt;
    co_await ensureCacheRegistryLoaded();
    const QString key = song.key();
    if (key.isEmpty())
        co_return std::nullopt;
    const std::optional<CachedKazakhSongEntry> existing = co_await getCachedEntry(song.id);
    CachedKazakhSongEntry entry;
    entry.song = song;
    // Renewed at each full listen, so eviction by the oldest time removes the songs not completed
    // for longest.
    entry.cachedAt = m_service.context().clock.nowUtc();
    if (existing) {
        entry.localFilePath = existing->localFilePath;
        entry.fileSizeBytes = existing->fileSizeBytes;
        entry.fullListenCount = existing->fullListenCount + 1;
    } else {
        const QString target = songFilePath(song.id);
        // A valid file already under the song's name but without an entry is adopted as it is,
        // with no download.
        if (!songFiles::isValidAudioFile(target)) {
            // The staged file, or the download of it: one download per song key, whoever asks for it (the
            // player's and a commit's would otherwise write one file at once), and a skip leaves it alone meanwhile.
            m_committing.insert(key);
            std::optional<QString> staged;
            // The exception is held back until the key has left m_committing. A key left behind
            // would make discardStagedSong ignore this song from then on.
            std::exception_ptr failure;
            try {
                // The staged file is taken directly only when no download of this song is running;
                // otherwise the running one is joined and its result used.
                if (!m_downloads[key].isRunning() && songFiles::isValidAudioFile(stagingFilePath(song.id))) {
                    staged = stagingFilePath(song.id);
                } else {
                    const std::function<QCoro::Task<std::optional<QString>>()> start
                        = [this, song] { return downloadSongToStaging(song); };
                    staged = co_await m_downloads[key].run(start);
                }
                if (staged && songFiles::isValidAudioFile(*staged)) {
                    QCoro::Task<bool> moving = moveIntoSongsFolder(*staged, target);
                    if (!co_await std::move(moving))
                        throw std::runtime_error("the song file could not be copied into the songs folder");
                }
            } catch (...) {
                failure = std::current_exception();
            }
            m_committing.remove(key);
            if (failure)
                std::rethrow_exception(failure);
        }
        // Looks at the file itself, which also covers a download that ended without a result:
        // nothing is registered then.
        if (!songFiles::isValidAudioFile(target))
            co_return std::nullopt;
        entry.localFilePath = target;
        entry.fileSizeBytes = QFileInfo(target).size();
        entry.fullListenCount = 1;
    }
    // The order matters: the new entry has to be in the registry to count towards the limit, and
    // persisting comes last so that both stores also record what was evicted.
    m_cacheRegistry[key] = entry;
    keepWithinFolderLimit(key);
    co_await persistCacheRegistry();
    co_return entry;
}

// Runs on a worker, as a copy can take long, and hands it the two paths by value.
QCoro::Task<bool> KazakhSongsOfflineCache::moveIntoSongsFolder(QString staged, QString target)
{
    QCoro::Task<bool> moving = threadHandOff::run([staged, target] {
        if (PartialFile::commit(staged, target))
            return true;
        // Another file system: a copy beside the target, put in place by one rename, so that a cut copy is never
        // found under the song's name.
        const QString beside = PartialFile::pathBeside(target);
        // The staged file is removed only after the copy is in place, so a failure here leaves it
        // for another attempt.
        if (!QFile::copy(staged, beside) || !PartialFile::commit(beside, target)) {
            QFile::remove(beside);
            return false;
        }
        QFile::remove(staged);
        return true;
    });
    const bool moved = co_await std::move(moving);
    co_return moved;
}

// Evicts the oldest entries until staged files and registered songs fit the limit together. With a
// limit of 100, 10 staged and songs of 50 (kept), 30 (oldest) and 25, the total of 115 falls to 85
// after one removal. True means entries have gone and the registry needs persisting.
bool KazakhSongsOfflineCache::keepWithinFolderLimit(const QString &keptKey)
{
    // A few names and sizes, and a few files removed: no worker needed.
    qint64 total = 0;
    const QDir staging(QDir(m_service.context().songsFolder).filePath(songFiles::kStagingFolder));
    // Staged files count towards the total but are not removed here, so it can stay above the
    // limit.
    for (const QFileInfo &file : staging.entryInfoList(QDir::Files | QDir::Hidden))
        total += file.size();
    // A negative stored size counts as 0, so that it cannot hide space other songs take; the
    // subtraction below clamps the same way to match.
    for (const auto &[key, entry] : m_cacheRegistry)
        total += std::max<qint64>(0, entry.fileSizeBytes);
    bool evicted = false;
    while (total > m_service.context().folderLimitBytes) {
        auto oldest = m_cacheRegistry.end();
        for (auto at = m_cacheRegistry.begin(); at != m_cacheRegistry.end(); ++at) {
            // The kept song is passed over even when it exceeds the limit by itself.
            if (at->first != keptKey
                && (oldest == m_cacheRegistry.end() || at->second.cachedAt < oldest->second.cachedAt))
                oldest = at;
        }
        // Nothing is left to evict; without this exit the loop would not end while the total stays
        // too high.
        if (oldest == m_cacheRegistry.end())
            break;
        total -= std::max<qint64>(0, oldest->second.fileSizeBytes);
        QFile::remove(oldest->second.localFilePath);
        m_cacheRegistry.erase(oldest);
        evicted = true;
    }
    return evicted;
}
