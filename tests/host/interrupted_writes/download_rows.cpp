// Downloads: a book, a song kept for offline listening and a speech model, each from the stand-in.
#include "app/config/api_config.h"
#include "app/platform/files/asset_bundle.h"
#include "app/platform/http/host_address_lookup.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/system/system_clock.h"
#include "app/services/books/book_service.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/services/songs/kazakh_song_catalogue.h"
#include "app/services/songs/kazakh_songs_service.h"
#include "app/services/speech_models/zelmora_tts_model_service.h"
#include "app/services/speech_models/zelmora_tts_model_storage.h"
#include "app/shell/app_services.h"
#include "app/storage/kv_store_factory.h"
#include "app/utils/json/json.h"
#include "engine/application_paths.h"
#include "engine/platform_preferences.h"
#include "tests/app/services/speech_models/model_archive_bytes.h"
#include "tests/host/interrupted_writes/child_world.h"
#include "tests/host/interrupted_writes/interrupted_write_rows.h"
#include "tests/support/qstring_printer.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray served(ChildWorld &world, const QString &path)
{
    return world.catalogue().answerFor(path).value_or(StandInAnswer {}).body;
}

// --- a book ---

// The first book is downloaded before, the second is the one cut off.
QString bookId(ChildWorld &world, int index)
{
    return world.catalogue().bookIds().at(index);
}

// The path hangs on the current support folder, so it is right only once a ChildWorld has set the
// home.
QString bookFile(const QString &id)
{
    return ApplicationPaths::supportDirectory() + u"/books/"_s + id + u"/segments/book_segments.json"_s;
}

// As the download page does: the book's record from the list, then its content with the service's retries.
void downloadBook(ChildWorld &world, const QString &id)
{
    std::optional<BookModel> record;
    for (const BookModel &book : world.servedBooks()) {
        if (book.id == id)
            record = book;
    }
    // Leaves only this function, not the test: the caller goes on after a missing record, with the
    // failure noted.
    ASSERT_TRUE(record) << id.toStdString();
    const DownloadResult result = world.run(world.services().books().downloadBookWithProgress(id, {}, record));
    EXPECT_TRUE(result.success) << result.message.value_or(QString()).toStdString();
}

// The book's content in place and marked downloaded, as the reader and the bookshelf find it.
void expectBookWhole(ChildWorld &world, const QString &id)
{
    // Three separate witnesses must agree: the service's answer, the flag in the preferences file,
    // and the content on disk.
    EXPECT_TRUE(world.run(world.services().books().checkBookDownloaded(id)));
    EXPECT_EQ(ChildWorld::storedPreferences().value(u"zelmora.book_downloaded_"_s + id), QJsonValue(true));
    const QByteArray stored = ChildWorld::readFile(bookFile(id));
    const std::optional<ordered_json> document = json::parse(std::string_view(stored.constData(), stored.size()));
    // A JSON array that was cut short lacks its closing bracket and does not parse, so a non-empty
    // array means the text is complete. On failure the last 200 bytes are printed, where a cut
    // would show.
    EXPECT_TRUE(document && document->is_array() && !document->empty()) << stored.right(200).toStdString();
}

// Two books play the two parts: index 0 is finished beforehand and must survive untouched, index 1
// is the one interrupted. After the kill the second book must be absent by every measure that
// expectBookWhole uses for presence; after a completed write both must be whole.
InterruptedWriteRow bookRow()
{
    return {
        .name = "BookDownload",
        .before =
            [](ChildWorld &world) {
                downloadBook(world, bookId(world, 0));
                // Saved to disk, because the steps that compare against it may run in another
                // process.
                world.keep(u"book"_s, ChildWorld::readFile(bookFile(bookId(world, 0))));
            },
        .heldPath =
            [](ChildWorld &world) {
                // Names the second book's own folder, with its closing slash, so the first book's
                // files lie outside it.
                return (ApplicationPaths::supportDirectory() + u"/books/"_s + bookId(world, 1) + u'/').toUtf8();
            },
        .write = [](ChildWorld &world) { downloadBook(world, bookId(world, 1)); },
        .afterKill =
            [](ChildWorld &world) {
                const QString before = bookId(world, 0);
                expectBookWhole(world, before);
                EXPECT_EQ(ChildWorld::readFile(bookFile(before)), world.kept(u"book"_s));
                const QString cut = bookId(world, 1);
                // The service, the file and the preference are each asked, since a flag without a
                // file, or a file without a flag, would be a half-finished download.
                EXPECT_FALSE(world.run(world.services().books().checkBookDownloaded(cut)));
                EXPECT_FALSE(QFile::exists(bookFile(cut)));
                EXPECT_FALSE(ChildWorld::storedPreferences().contains(u"zelmora.book_downloaded_"_s + cut));
            },
        .afterWrite =
            [](ChildWorld &world) {
                expectBookWhole(world, bookId(world, 1));
                // What the cut download had fetched is gone with it.
                EXPECT_EQ(QDir(QFileInfo(bookFile(bookId(world, 1))).path())
                              .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                    QStringList {u"book_segments.json"_s});
                // The second download must not have touched the first book either.
                EXPECT_EQ(ChildWorld::readFile(bookFile(bookId(world, 0))), world.kept(u"book"_s));
            },
    };
}

// --- a song kept for offline listening ---

QCoro::Task<std::optional<QString>> noToken()
{
    // Stands for a reader who is not signed in: the songs service asks for a token and gets none.
    co_return std::nullopt;
}

// One catalogue for the whole process, so the reference handed to each songs service stays valid
// and a second Songs finds it already made.
KazakhSongCatalogue &songCatalogue()
{
    static KazakhSongCatalogue catalogue(KazakhSongCatalogue::assetSource(AssetBundle::root()));
    return catalogue;
}

QString songsFolder()
{
    return ApplicationPaths::supportDirectory() + u"/kazakh_songs"_s;
}

// The songs service as the songs tab makes it, over the process's store and client chain.
struct Songs {
    // The service is handed a reference to the store, so the store is declared first and outlives
    // it.
    std::shared_ptr<KvStore> store;
    std::unique_ptr<KazakhSongsService> service;

    explicit Songs(ChildWorld &world)
        : store(world.run(KvStoreFactory::instance().createStore()))
    {
        // The catalogue is loaded before the service is built, and song() also depends on this.
        world.run(songCatalogue().ensureLoaded());
        service = std::make_unique<KazakhSongsService>(
            KazakhSongsService::Context {RoutingHttpClient::shared(), ApiConfig::instance(), ChildWorld::clock(),
                *store, &noToken, songCatalogue(), songsFolder(), &lookupFirstHostAddress, {}});
    }

    static KazakhSongItem song(ChildWorld &world, int index)
    {
        const QString id = world.catalogue().playableSongIds().at(index);
        for (const KazakhSongItem &song : songCatalogue().songs()) {
            if (song.id == id)
                return song;
        }
        ADD_FAILURE() << "no song " << id.toStdString() << " in the shipped catalogue";
        return {};
    }

    // As the player does: staged while it plays, kept once it has played to its end.
    void listenToTheEnd(ChildWorld &world, const KazakhSongItem &song)
    {
        // The order is the contract: the staged file must exist before the completed playback can
        // turn it into a kept one.
        EXPECT_TRUE(world.run(service->prepareSongStagingDownload(song)));
        EXPECT_TRUE(world.run(service->cacheSongOnPlaybackCompleted(song)));
    }

    // The song is kept, and its file holds these bytes.
    void expectKept(ChildWorld &world, const KazakhSongItem &song, const QByteArray &bytes)
    {
        const std::optional<CachedKazakhSongEntry> entry = world.run(service->getCachedEntry(song.id));
        ASSERT_TRUE(entry) << song.id.toStdString();
        const QByteArray stored = ChildWorld::readFile(entry->localFilePath);
        // Compared as a plain truth value, so a mismatch prints the two sizes instead of dumping
        // both recordings.
        EXPECT_TRUE(stored == bytes) << song.id.toStdString() << ": " << stored.size() << " bytes kept of "
                                     << bytes.size();
    }
    static QByteArray served(ChildWorld &world, const KazakhSongItem &song)
    {
        // The leading colons are needed: this member has the same name as the free function and
        // would otherwise hide it.
        return ::served(world, u"/uploads/songs/"_s + song.id + u".wav"_s);
    }
};

// The first playable song is kept beforehand and the second is interrupted. After the kill the
// cache must list the first alone, with its bytes unchanged; after a completed write it must hold
// both.
InterruptedWriteRow songRow()
{
    return {
        .name = "SongForOffline",
        .before =
            [](ChildWorld &world) {
                Songs songs(world);
                const KazakhSongItem first = Songs::song(world, 0);
                songs.listenToTheEnd(world, first);
                // The stand-in makes its tunes afresh in every run.
                world.keep(u"song"_s, Songs::served(world, first));
                songs.expectKept(world, first, Songs::served(world, first));
            },
        .heldPath = [](ChildWorld &) { return songsFolder().toUtf8() + '/'; },
        .write = [](ChildWorld &world) { Songs(world).listenToTheEnd(world, Songs::song(world, 1)); },
        .afterKill =
            [](ChildWorld &world) {
                Songs songs(world);
                const QList<CachedKazakhSongEntry> kept = world.run(songs.service->getCachedSongs(std::nullopt));
                // Exactly one entry shows that the cut song left no record. It is an assertion
                // because first() on the next line needs a non-empty list.
                ASSERT_EQ(kept.size(), 1);
                EXPECT_EQ(kept.first().song.id, Songs::song(world, 0).id);
                songs.expectKept(world, Songs::song(world, 0), world.kept(u"song"_s));
                EXPECT_FALSE(songs.service->isSongCachedSync(Songs::song(world, 1).id));
            },
        .afterWrite =
            [](ChildWorld &world) {
                Songs songs(world);
                songs.expectKept(world, Songs::song(world, 0), world.kept(u"song"_s));
                // The second song is compared with what this run serves, not with saved bytes, so
                // this step relies on the write having taken place in the same run. The first song
                // was fetched in an earlier run, hence the saved copy above.
                songs.expectKept(world, Songs::song(world, 1), Songs::served(world, Songs::song(world, 1)));
            },
    };
}

// --- a speech model ---

const QString kModelCommands = u"/api/downloads/models/commands"_s;
const QString kModelDownload = u"/api/downloads/models/download/"_s;

// A release and the archive it describes; the size and digest in the release must match these
// bytes for an install to be accepted.
struct ModelFixture {
    ZelmoraTtsModelRelease release;
    QByteArray archive;
};

// Builds a release that depends only on its digit, so each step can make it again instead of
// saving it; this needs modelArchiveBytes to return the same bytes every time. For '2' the id is
// thirty-two 2s, the version is 1.2.0 and the archive's last byte is '2'.
ModelFixture model(char digit)
{
    QByteArray archive = modelArchiveBytes(3 << 20);
    // The last byte alone sets the two archives apart. It is changed before the digest is taken,
    // or the release would describe other bytes.
    archive[archive.size() - 1] = digit;
    ZelmoraTtsModelRelease release;
    release.id = QString(32, QChar::fromLatin1(digit));
    release.version = u"1.%1.0"_s.arg(QChar::fromLatin1(digit));
    release.sizeBytes = archive.size();
    release.sha256 = sha256Of(archive);
    return {release, archive};
}

// The model command service's answer: the release is the current one, to be downloaded.
void offer(ChildWorld &world, const ModelFixture &offered, qint64 revision)
{
    ordered_json release = offered.release.toJson();
    release["family"] = "zelmora-tts";
    // The braces around release make a list of one active model. Callers pass a higher revision
    // for the later release, 3 and then 4.
    const ordered_json root = {{"success", true}, {"catalogRevision", revision}, {"activeModels", {release}}};
    world.backEnd().route("GET", kModelCommands, StandInAnswer::json(QByteArray::fromStdString(json::compact(root))));
    StandInAnswer archive;
    archive.body = offered.archive;
    // The archive's address ends in the release id, so the two models are served from different
    // paths.
    world.backEnd().route("GET", kModelDownload + offered.release.id, archive);
}

QString modelsFolder()
{
    return ApplicationPaths::supportDirectory() + u"/zelmora_tts_models"_s;
}

// The synthesis model's owner over the program's client, for a signed-in reader, without a built-in voice.
std::unique_ptr<ZelmoraTtsModelService> modelService()
{
    ZelmoraTtsModelService::Context context;
    context.client = std::make_shared<QtHttpClient>();
    context.clock = &ChildWorld::clock();
    context.storage = std::make_unique<ZelmoraTtsModelStorage>(
        std::nullopt, []() -> QCoro::Task<std::optional<QString>> { co_return ApplicationPaths::supportDirectory(); });
    context.accessToken = []() -> QCoro::Task<std::optional<QString>> { co_return u"token-1"_s; };
    context.identityHeaders = []() -> QCoro::Task<std::map<QString, QString>> {
        co_return std::map<QString, QString> {{u"X-Device-ID"_s, u"dev_linux_1"_s}};
    };
    context.deviceId = []() -> QCoro::Task<QString> { co_return u"dev_linux_1"_s; };
    context.bundledManifest = []() -> std::optional<QByteArray> { return std::nullopt; };
    // Throws rather than doing nothing, so an attempt to fall back on a built-in archive cannot
    // pass for an install.
    context.copyBundledArchive = [](QString) -> QCoro::Task<> { throw std::runtime_error("no built-in voice"); };
    // The context owns its storage through a unique_ptr, so it can only be moved into the service.
    return std::make_unique<ZelmoraTtsModelService>(std::move(context));
}

// Asks a new service rather than the one that did the download, then compares both the release
// record and the archive's bytes.
void expectInstalled(ChildWorld &world, const ModelFixture &expected)
{
    std::unique_ptr<ZelmoraTtsModelService> service = modelService();
    // Awaited before installed() is read, which gives the new service the chance to look at its
    // storage.
    EXPECT_TRUE(world.run(service->isModelReady()));
    // Guards the dereferences below; without an installed model there is nothing to compare.
    ASSERT_TRUE(service->installed());
    EXPECT_EQ(service->installed()->release, expected.release);
    EXPECT_EQ(ChildWorld::readFile(service->installed()->archivePath), expected.archive);
}

// Model 1 is installed beforehand and model 2 is the update that gets cut off. After the kill the
// old model must still be the installed one, complete and usable; after a finished write the new
// one takes its place.
InterruptedWriteRow speechModelRow()
{
    return {
        .name = "SpeechModelDownload",
        .before =
            [](ChildWorld &world) {
                offer(world, model('1'), 3);
                std::unique_ptr<ZelmoraTtsModelService> service = modelService();
                // The first install is asked for directly, while the update below goes through the
                // foreground sync, so the row covers both ways in.
                world.run(service->ensureInstalled({}, {}));
                EXPECT_TRUE(service->installed());
            },
        // The archive's pieces, fetched into a folder beside it before they are joined and checked.
        .heldPath = [](ChildWorld &) { return modelsFolder().toUtf8() + '/' + model('2').release.id.toUtf8(); },
        .write =
            [](ChildWorld &world) {
                // Offered before the service is made, so the sync finds the newer release on its
                // first request.
                offer(world, model('2'), 4);
                std::unique_ptr<ZelmoraTtsModelService> service = modelService();
                world.run(service->syncOnForeground());
                EXPECT_EQ(service->error(), std::nullopt);
            },
        .afterKill =
            [](ChildWorld &world) {
                // With the command service answering 503, no release can be learnt from the back
                // end, so model 1 has to be found ready from what is on disk.
                world.backEnd().route("GET", kModelCommands, StandInAnswer::text("unavailable", 503));
                expectInstalled(world, model('1'));
            },
        .afterWrite = [](ChildWorld &world) { expectInstalled(world, model('2')); },
    };
}

} // namespace

// Each row brings its own data and folders under the support directory, so none depends on another
// having run.
std::vector<InterruptedWriteRow> downloadRows()
{
    return {bookRow(), songRow(), speechModelRow()};
}
