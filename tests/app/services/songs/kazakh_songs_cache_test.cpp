/*
 * Plays songs through KazakhSongsService on scripted HTTP answers, a fake clock and real files in
 * the fixture's folder, and checks what is kept. A download first becomes whole in the staging
 * folder, is then moved to the song's own file, and is recorded both in a manifest beside the
 * songs and in a preference list. Tests therefore look at several places: the files, the two
 * stores, the service's list and the number of requests. Making a second service from the same
 * fixture plays the part of a new start, since it has to read the stores back.
 */
#include "app/services/songs/kazakh_song_files.h"
#include "app/utils/files/partial_file.h"
#include "songs_fixture.h"
#include "tests/support/qstring_printer.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using songs_fixture::SongsFixture;

namespace kazakh_songs_cache_test {
namespace {

// Makes the parent folders too, so a test can place files before the service has created any. A
// failed ASSERT here leaves only this helper, not the calling test. The file is flushed and closed
// when it goes out of scope.
void writeBytes(const QString &path, qsizetype size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'a'));
}

// The songs share one default address, so a single scripted answer serves several ids and the id
// alone tells them apart. An empty url makes a song without an address of its own.
KazakhSongItem songOf(const QString &id, const QString &url = u"https://cdn.test/s.mp3"_s)
{
    KazakhSongItem song;
    song.id = id;
    song.title = u"Ән"_s;
    song.audioUrl = url;
    return song;
}

FakeHttpAnswer audio(qsizetype size)
{
    FakeHttpAnswer answer = FakeHttpAnswer::status(200, QByteArray(size, 'x'), {{"Content-Type", "audio/mpeg"}});
    // Subtracting the first half instead of halving twice keeps the total right for odd sizes: 513
    // gives 256 and 257.
    answer.pieces = {QByteArray(size / 2, 'x'), QByteArray(size - size / 2, 'x')};
    return answer;
}

TEST(KazakhSongsCache, FileNamesDependOnTheIdAlone)
{
    SongsFixture f;
    // Blanks around the id are dropped, while letters, digits, the hyphen and the underscore stay
    // as they are, with their case.
    EXPECT_EQ(QFileInfo(f.service->songFilePath(u" Abc-1_ok "_s)).fileName(), u"zelmora_song_Abc-1_ok"_s);
    EXPECT_TRUE(f.service->stagingFilePath(u"KUI-0001"_s).endsWith(u"/staging/zelmora_song_KUI-0001.part"_s));
    // Ids with replaced characters carry a digest of themselves, so that no two share a file (one song's entry
    // would otherwise play another's audio).
    const QString replaced = songFiles::songFileName(u" abc/12 x "_s);
    EXPECT_TRUE(replaced.startsWith(u"zelmora_song_abc_12_x_"_s)) << replaced.toStdString();
    // The trimmed id abc/12 x becomes abc_12_x, followed by an underscore and ten characters of
    // digest.
    EXPECT_EQ(replaced.size(), QString(u"zelmora_song_abc_12_x_"_s).size() + 10);
    EXPECT_EQ(replaced, songFiles::songFileName(u"abc/12 x"_s));
    // The ids a/b and "a b" both turn into a_b once their characters are replaced, and a_b itself
    // needs no replacement. Without the digest these three would share one file.
    const QStringList colliding {songFiles::songFileName(u"a/b"_s), songFiles::songFileName(u"a_b"_s),
        songFiles::songFileName(u"a b"_s), songFiles::songFileName(u"Елім ай"_s),
        songFiles::songFileName(u"Әнім ай"_s)};
    EXPECT_EQ(QSet<QString>(colliding.begin(), colliding.end()).size(), colliding.size());

    // The two sizes sit on either side of the limit: 512 bytes are still too few for a song and
    // 513 are enough.
    writeBytes(f.dir.filePath(u"short"_s), 512);
    writeBytes(f.dir.filePath(u"long"_s), 513);
    EXPECT_FALSE(songFiles::isValidAudioFile(f.dir.filePath(u"short"_s)));
    EXPECT_TRUE(songFiles::isValidAudioFile(f.dir.filePath(u"long"_s)));
    EXPECT_FALSE(songFiles::isValidAudioFile(f.dir.path()));
}

TEST(KazakhSongsCache, CommitsStagesAndCountsListens)
{
    SongsFixture f;
    f.http.answer("GET", u"https://cdn.test/s.mp3"_s, audio(2000));
    // Starts at a value no list size can have, so a missing notification differs from one that
    // announces an empty list.
    qsizetype announced = -1;
    const Subscription listening = f.service->cachedSongsNotifier().listen(
        [&](const QList<CachedKazakhSongEntry> &entries) { announced = entries.size(); });
    const std::optional<CachedKazakhSongEntry> first = f.run(f.service->cacheSongOnPlaybackCompleted(songOf(u"s1"_s)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->localFilePath, f.service->songFilePath(u"s1"_s));
    EXPECT_EQ(first->fileSizeBytes, 2000);
    EXPECT_EQ(first->fullListenCount, 1);
    EXPECT_FALSE(QFile::exists(f.service->stagingFilePath(u"s1"_s))); // moved, not copied
    // The lookup ignores blanks around the id and the case of its letters.
    EXPECT_TRUE(f.service->isSongCachedSync(u" S1 "_s));
    runPendingEvents();
    EXPECT_EQ(announced, 1);

    // Time has to move on, or the second save would get the same cachedAt and the strict
    // comparison below would fail.
    f.clock.advance(std::chrono::minutes(5));
    KazakhSongItem renamed = songOf(u"s1"_s);
    renamed.title = u"Жаңа атау"_s;
    // A second full listen of a saved song raises its count and takes over the new title, but
    // keeps the file: the request count stays at 1.
    const std::optional<CachedKazakhSongEntry> again = f.run(f.service->cacheSongOnPlaybackCompleted(renamed));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->fullListenCount, 2);
    EXPECT_EQ(again->localFilePath, first->localFilePath);
    EXPECT_EQ(again->song.title, u"Жаңа атау"_s);
    EXPECT_GT(again->cachedAt, first->cachedAt);
    EXPECT_EQ(f.http.requests().size(), 1u);
    EXPECT_EQ(f.service->cachedSongs().size(), 1);

    // A new service reads the registry back from the manifest.
    std::unique_ptr<KazakhSongsService> next = f.makeService();
    const QList<CachedKazakhSongEntry> listed = f.run(next->getCachedSongs(std::nullopt));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().fullListenCount, 2);
    KazakhSongsFilter offline = KazakhSongsFilter::offlineFilter();
    EXPECT_EQ(f.run(next->getSongs(offline, std::nullopt)).items.first().title, u"Жаңа атау"_s);
}

TEST(KazakhSongsCache, AFileDeletedOutsideIsDroppedAndBothStoresRewritten)
{
    SongsFixture f;
    f.http.answer("GET", u"https://cdn.test/s.mp3"_s, audio(1000));
    ASSERT_TRUE(f.run(f.service->cacheSongOnPlaybackCompleted(songOf(u"gone"_s))));
    ASSERT_TRUE(f.run(f.service->cacheSongOnPlaybackCompleted(songOf(u"kept"_s))));
    QFile::remove(f.service->songFilePath(u"gone"_s));
    // This check sees that the file is missing but leaves the stored lists alone. The full listing
    // below is what drops the entry and rewrites the preference and the manifest from two entries
    // to one.
    EXPECT_FALSE(f.service->isSongCachedSync(u"gone"_s));
    EXPECT_EQ(f.preferences.getStringList(KazakhSongsService::kCachedEntriesKey)->size(), 2); // not rewritten yet

    const QList<CachedKazakhSongEntry> listed = f.run(f.service->getCachedSongs(std::nullopt));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().song.id, u"kept"_s);
    EXPECT_EQ(f.preferences.getStringList(KazakhSongsService::kCachedEntriesKey)->size(), 1);
    QFile manifest(QDir(f.songsFolder()).filePath(songFiles::kManifestName));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    EXPECT_EQ(ordered_json::parse(manifest.readAll().toStdString()).size(), 1u);
}

// Each preference entry tests one rule of the merge. "both" is in the two stores and must keep the
// manifest's title; "pref" is added from the preference; "out" points outside the songs folder;
// "late" comes after text that cannot be parsed.
TEST(KazakhSongsCache, TheManifestWinsOverThePreference)
{
    SongsFixture f;
    const QDateTime now = f.clock.nowUtc();
    const auto entryFor = [&](const QString &id, const QString &title, const QString &path) {
        CachedKazakhSongEntry entry;
        entry.song = songOf(id);
        entry.song.title = title;
        entry.localFilePath = path;
        entry.cachedAt = now;
        return entry;
    };
    const QString both = f.service->songFilePath(u"both"_s);
    const QString prefOnly = f.service->songFilePath(u"pref"_s);
    const QString outside = f.dir.filePath(u"elsewhere"_s);
    // The files are larger than the 512-byte limit, so an entry left out of the list is not left
    // out for its size.
    writeBytes(both, 600);
    writeBytes(prefOnly, 600);
    writeBytes(outside, 600);
    ordered_json manifest = ordered_json::array({entryFor(u"both"_s, u"Манифест"_s, both).toJson()});
    QFile file(QDir(f.songsFolder()).filePath(songFiles::kManifestName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(manifest.dump()));
    // Closing writes the buffered bytes out before the service reads the manifest.
    file.close();
    f.run(f.preferences.setStringList(KazakhSongsService::kCachedEntriesKey,
        {entryFor(u"both"_s, u"Баптау"_s, both).toEncodedJson(),
            entryFor(u"pref"_s, u"Тек"_s, prefOnly).toEncodedJson(),
            entryFor(u"out"_s, u"Сырт"_s, outside).toEncodedJson(), u"{broken"_s,
            entryFor(u"late"_s, u"Кеш"_s, prefOnly).toEncodedJson()}));

    // Both stores are filled before this first listing, because the service takes its entries from
    // them when it loads its registry.
    const QList<CachedKazakhSongEntry> listed = f.run(f.service->getCachedSongs(std::nullopt));
    QStringList titles;
    for (const CachedKazakhSongEntry &entry : listed)
        titles.append(entry.song.title);
    // The entries share one cachedAt, so their order in the list means nothing here.
    titles.sort();
    // The outside path is not taken; the damaged text ends the list.
    EXPECT_EQ(titles, (QStringList {u"Манифест"_s, u"Тек"_s}));
}

TEST(KazakhSongsCache, TwoStagingsShareOneRequest)
{
    SongsFixture f;
    FakeHttpAnswer held = audio(900);
    held.held = true;
    f.http.answer("GET", u"https://cdn.test/s.mp3"_s, held);
    const KazakhSongItem song = songOf(u"shared"_s);
    QCoro::Task<std::optional<QString>> first = f.service->prepareSongStagingDownload(song);
    QCoro::Task<std::optional<QString>> second = f.service->prepareSongStagingDownload(song);
    runPendingEvents();
    // One held request for two callers: the second joined the download in progress instead of
    // starting its own.
    EXPECT_EQ(f.http.heldCount(), 1);
    f.http.releaseHeld();
    const std::optional<QString> a = f.run(std::move(first));
    const std::optional<QString> b = f.run(std::move(second));
    ASSERT_TRUE(a);
    // Since a holds a value, equality also proves that b does.
    EXPECT_EQ(a, b);
    EXPECT_EQ(*a, f.service->stagingFilePath(u"shared"_s));
    // Asking again after the download is done returns the staged file that is already there, so
    // the request count below is still 1.
    EXPECT_EQ(f.run(f.service->prepareSongStagingDownload(song)), a);
    EXPECT_EQ(f.http.requests().size(), 1u);
}

TEST(KazakhSongsCache, ASongWithNoAddressOfItsOwnIsSavedFromTheServersPlayAnswer)
{
    // The shipped catalogue names no stream for its songs: only the server's play answer does.
    SongsFixture f;
    const QString play = u"https://api.zelmora.kz/api/songs/s1/play"_s;
    f.http.answer("GET", play, FakeHttpAnswer::json(R"({"playUrl":"https://s.test/s1.mp3"})"));
    f.http.answer("GET", u"https://s.test/s1.mp3"_s, audio(2000));
    // With an empty address the service asks the play endpoint first and then downloads from the
    // playUrl it names.
    const std::optional<CachedKazakhSongEntry> saved
        = f.run(f.service->cacheSongOnPlaybackCompleted(songOf(u"s1"_s, {})));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->fileSizeBytes, 2000);
    EXPECT_TRUE(f.service->isSongCachedSync(u"s1"_s));

    // No playable address in the answer: nothing is fetched or kept.
    SongsFixture refused;
    refused.http.answer("GET", u"https://api.zelmora.kz/api/songs/s2/play"_s,
        FakeHttpAnswer::json(R"({"playUrl":"file:///etc/passwd"})"));
    EXPECT_FALSE(refused.run(refused.service->prepareSongStagingDownload(songOf(u"s2"_s, {}))));
    // The one request is the question to the play endpoint. The file: address it returned led to
    // no further request.
    ASSERT_EQ(refused.http.requests().size(), 1u);
    EXPECT_TRUE(refused.service->cachedSongs().isEmpty());
}

// Each case is refused for one reason. Except in "short", the bodies are well over 512 bytes, so
// it is the content type, the status, the broken transfer or the address scheme that decides, not
// the size.
TEST(KazakhSongsCache, RefusedDownloadsLeaveNothing)
{
    FakeHttpAnswer cut = audio(4000);
    cut.failureAfterPieces = HttpError::Kind::Protocol;
    // Replaces the pieces made by audio(): 3000 bytes arrive and then the transfer fails. That
    // would be enough for a valid file, so the failure itself has to discard it.
    cut.pieces = {QByteArray(3000, 'x')};
    const struct {
        const char *name;
        QString url;
        FakeHttpAnswer answer;
        size_t requests;
    } cases[] = {
        {"html", u"https://cdn.test/s.mp3"_s,
            FakeHttpAnswer::status(200, QByteArray(2000, '<'), {{"Content-Type", "text/html; charset=utf-8"}}), 1},
        {"short", u"https://cdn.test/s.mp3"_s, audio(512), 1},
        {"404", u"https://cdn.test/s.mp3"_s, FakeHttpAnswer::status(404, QByteArray(2000, 'x')), 1},
        {"cut", u"https://cdn.test/s.mp3"_s, cut, 1},
        {"file address", u"file:///etc/passwd"_s, audio(2000), 0},
        {"javascript", u"javascript:alert(1)"_s, audio(2000), 0},
    };
    for (const auto &[name, url, answer, requests] : cases) {
        SongsFixture f;
        f.http.answer("GET", url, answer);
        EXPECT_FALSE(f.run(f.service->prepareSongStagingDownload(songOf(u"x"_s, url)))) << name;
        EXPECT_FALSE(f.run(f.service->cacheSongOnPlaybackCompleted(songOf(u"x"_s, url)))) << name;
        // Staging and saving each make their own attempt, because a failed download is not
        // remembered: a case with 1 request per attempt ends at 2, and a refused address scheme
        // stays at 0.
        EXPECT_EQ(f.http.requests().size(), requests * 2) << name;
        const QDir staging(QDir(f.songsFolder()).filePath(songFiles::kStagingFolder));
        // Hidden files are listed as well, since a download under way is written to a hidden
        // temporary that a plain listing would miss.
        EXPECT_TRUE(staging.entryList(QDir::Files | QDir::Hidden).isEmpty()) << name;
        EXPECT_TRUE(f.service->cachedSongs().isEmpty()) << name;
    }

    SongsFixture locked;
    KazakhSongItem kept = songOf(u"locked"_s);
    // The flag is checked before anything is sent: the address is good, and still no request goes
    // out.
    kept.offlineDownloadAllowed = false;
    EXPECT_FALSE(locked.run(locked.service->prepareSongStagingDownload(kept)));
    EXPECT_FALSE(locked.run(locked.service->cacheSongOnPlaybackCompleted(kept)));
    EXPECT_TRUE(locked.http.requests().empty());
}

// A killed session leaves a half-written staged file (an older version wrote the download straight into it) or a
// hidden temporary: neither is ever taken for a song, and the next start clears both.
TEST(KazakhSongsCache, LeftoversOfAKilledSessionAreNeverTakenForASong)
{
    SongsFixture f;
    f.http.answer("GET", u"https://cdn.test/s.mp3"_s, audio(2000));
    const QString halfStaged = f.service->stagingFilePath(u"cut"_s);
    const QString hiddenStaged = PartialFile::pathBeside(halfStaged);
    const QString hiddenMove = PartialFile::pathBeside(f.service->songFilePath(u"cut"_s));
    // The leftovers have 700, 900 and 800 bytes, so each would pass the 512-byte check, and none
    // can be confused with the 2000 bytes of a whole download.
    writeBytes(halfStaged, 700);
    writeBytes(hiddenStaged, 900);
    writeBytes(hiddenMove, 800);

    const std::optional<CachedKazakhSongEntry> saved = f.run(f.service->cacheSongOnPlaybackCompleted(songOf(u"cut"_s)));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->fileSizeBytes, 2000); // downloaded whole, not the 700 bytes left behind
    EXPECT_EQ(QFileInfo(saved->localFilePath).size(), 2000);
    // One request proves that the half-written staged file was not reused, as a reused file would
    // have needed none.
    EXPECT_EQ(f.http.requests().size(), 1u);
    EXPECT_FALSE(QFile::exists(hiddenStaged));
    EXPECT_FALSE(QFile::exists(hiddenMove));
}

// The player's staging and a save of the same song make one download between them, not two writing one file.
TEST(KazakhSongsCache, ASaveAndAStagingOfOneSongShareOneDownload)
{
    SongsFixture f;
    FakeHttpAnswer held = audio(1500);
    held.held = true;
    f.http.answer("GET", u"https://cdn.test/s.mp3"_s, held);
    const KazakhSongItem song = songOf(u"both"_s);
    QCoro::Task<std::optional<CachedKazakhSongEntry>> saving = f.service->cacheSongOnPlaybackCompleted(song);
    // Lets the save get as far as its held download before the staging begins, so it is the
    // staging that has to join.
    runPendingEvents();
    QCoro::Task<std::optional<QString>> staging = f.service->prepareSongStagingDownload(song);
    runPendingEvents();
    EXPECT_EQ(f.http.heldCount(), 1);
    EXPECT_FALSE(QFile::exists(f.service->stagingFilePath(u"both"_s))); // nothing under the name until whole
    f.http.releaseHeld();
    const std::optional<CachedKazakhSongEntry> saved = f.run(std::move(saving));
    // The task is run to its end but its path is not checked: the save moves the staged file to
    // its final place, so the file need not be there any longer.
    f.run(std::move(staging));
    ASSERT_TRUE(saved);
    EXPECT_EQ(QFileInfo(saved->localFilePath).size(), 1500);
    EXPECT_EQ(f.http.requests().size(), 1u);
}

// Staged copies of songs that were never kept go, after a skip and at the next start; saved songs keep within the
// folders' limit, the oldest going first with their entries.
TEST(KazakhSongsCache, StagedCopiesGoAndSavedSongsKeepWithinTheLimit)
{
    SongsFixture f;
    // The limit is set before the service is made again, so that the new service works under it.
    // Songs of 2000 bytes fit twice (4000), while a third makes 6000 and pushes one out.
    f.folderLimit = 5000;
    f.service = f.makeService();
    f.http.answer("GET", u"https://cdn.test/s.mp3"_s, audio(2000));
    const std::optional<QString> staged = f.run(f.service->prepareSongStagingDownload(songOf(u"skipped"_s)));
    ASSERT_TRUE(staged);
    f.run(f.service->recordSongSkipped(songOf(u"skipped"_s), 10, 20));
    EXPECT_FALSE(QFile::exists(*staged));
    ASSERT_TRUE(f.run(f.service->prepareSongStagingDownload(songOf(u"left"_s))));
    ASSERT_TRUE(QFile::exists(f.service->stagingFilePath(u"left"_s)));
    // The new service stands for the next start. Loading its registry clears the staged copy that
    // no save had claimed.
    f.service = f.makeService();
    f.run(f.service->ensureCacheRegistryLoaded());
    EXPECT_FALSE(QFile::exists(f.service->stagingFilePath(u"left"_s)));

    for (const QString &id : {u"old"_s, u"middle"_s, u"new"_s}) {
        // A minute between the saves gives each song its own cachedAt, which settles which one is
        // the oldest.
        f.clock.advance(std::chrono::minutes(1));
        ASSERT_TRUE(f.run(f.service->cacheSongOnPlaybackCompleted(songOf(id))));
    }
    QStringList kept;
    for (const CachedKazakhSongEntry &entry : f.run(f.service->getCachedSongs(std::nullopt)))
        kept << entry.song.id;
    // The list runs from the newest to the oldest, and the song that went is the one saved first.
    // Its file and its stored entry go with it, so a new service also finds two.
    EXPECT_EQ(kept, (QStringList {u"new"_s, u"middle"_s}));
    EXPECT_FALSE(QFile::exists(f.service->songFilePath(u"old"_s)));
    EXPECT_EQ(f.preferences.getStringList(KazakhSongsService::kCachedEntriesKey)->size(), 2);
    std::unique_ptr<KazakhSongsService> next = f.makeService();
    EXPECT_EQ(f.run(next->getCachedSongs(std::nullopt)).size(), 2);
}

TEST(KazakhSongsCache, ChinaHidesButKeepsRestrictedEntries)
{
    SongsFixture f;
    f.http.answer("GET", u"https://cdn.test/s.mp3"_s, audio(800));
    KazakhSongItem restricted = songOf(u"cn"_s);
    restricted.isRestrictedInChina = true;
    ASSERT_TRUE(f.run(f.service->cacheSongOnPlaybackCompleted(restricted)));
    // The region filters what is listed, not what is stored: the same entry is back in the next
    // call, made without a region.
    EXPECT_TRUE(f.run(f.service->getCachedSongs(u"CN"_s)).isEmpty());
    EXPECT_EQ(f.run(f.service->getCachedSongs(std::nullopt)).size(), 1);

    const KazakhSongPlaybackInfo local = f.run(f.service->resolvePlayback(restricted, std::nullopt));
    EXPECT_TRUE(local.isLocal);
    EXPECT_EQ(local.playUrl, f.service->songFilePath(u"cn"_s));
    EXPECT_EQ(f.http.requests().size(), 1u); // the server is not asked for a cached song
}

} // namespace
} // namespace kazakh_songs_cache_test
