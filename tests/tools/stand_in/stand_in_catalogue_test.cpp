#include "app/config/api_config.h"
#include "app/platform/files/asset_bundle.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/system/system_clock.h"
#include "app/services/songs/kazakh_song_catalogue.h"
#include "app/services/songs/kazakh_songs_service.h"
#include "app/storage/memory_store.h"
#include "tests/support/network_task.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

using ordered_json = nlohmann::ordered_json;

namespace {

class StandInCatalogueTest : public testing::Test {
protected:
    StandInCatalogueTest()
        : catalogue(AssetBundle::root())
        , client(backEnd.clientOptions())
    {
    }

    // Kept out of the constructor so that a test can still change the catalogue before its routes
    // are registered.
    void serve() { catalogue.serve(backEnd); }

    HttpResponse get(const QString &path) { return runNetworkTask(client.get(backEnd.url(path))); }

    ordered_json getJson(const QString &path)
    {
        // The last argument turns parse exceptions off: a body that is no JSON becomes a discarded
        // value instead of throwing here.
        return ordered_json::parse(get(path).body.toStdString(), nullptr, false);
    }

    StandInCatalogue catalogue;
    // Must stay above client: members are built in the order they are declared, and the client
    // takes its options from the back end.
    BackendStandIn backEnd;
    QtHttpClient client;
};

} // namespace

TEST_F(StandInCatalogueTest, SignInAcceptsOnlyTheSeededAccountsAndTheProfileIsTheTokensOwner)
{
    serve();
    const struct {
        const char *name;
        QByteArray body;
        int status;
        // A null profile also ends the row after the login, since a refused login has no token to
        // read a profile with.
        const char *profile; // whose profile the token reads
    } rows[] = {
        {"reader", R"({"Username":"oqyrman","Password":"kitap-2026"})", 200, "oqyrman"},
        {"editor", R"({"Username":"muharrir","Password":"maqala-2026"})", 200, "muharrir"},
        {"wrongPassword", R"({"Username":"oqyrman","Password":"kitap-2025"})", 401, nullptr},
        {"theOthersPassword", R"({"Username":"muharrir","Password":"kitap-2026"})", 401, nullptr},
        {"otherUser", R"({"Username":"asel","Password":"kitap-2026"})", 401, nullptr},
        {"notJson", "Username=oqyrman&Password=kitap-2026", 401, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const HttpResponse reply = runNetworkTask(client.post(backEnd.url(u"/api/Auth/login"_qs), row.body));
        EXPECT_EQ(reply.status, row.status);
        const ordered_json body = ordered_json::parse(reply.body.toStdString(), nullptr, false);
        // In a refusal that is no JSON, contains() on the discarded value is simply false, so the
        // same line covers both outcomes: a token comes with 200 and with no other status.
        ASSERT_EQ(body.contains("accessToken"), row.status == 200);
        if (!row.profile)
            continue;
        HttpRequest profile("GET", backEnd.url(u"/api/User/profile"_qs));
        profile.headers.set("Authorization", "Bearer " + QByteArray::fromStdString(body.value("accessToken", "")));
        const ordered_json user
            = ordered_json::parse(runNetworkTask(client.send(std::move(profile))).body.toStdString(), nullptr, false);
        EXPECT_EQ(user.value("username", ""), row.profile);
        EXPECT_EQ(body["user"].value("username", ""), row.profile);
    }
}

// Every book's content, cover and in-book picture are served where its record says, and only the narrated book
// has a timeline and narration: a record pointing nowhere would fail the journey's downloads far from the cause.
TEST_F(StandInCatalogueTest, EveryBookRecordPointsAtFilesTheStandInServes)
{
    serve();
    const ordered_json books = getJson(u"/api/Books"_qs).value("items", ordered_json::array());
    // Stops here when the list is short or missing: an absent "items" reads as an empty array, and
    // the loop below would otherwise pass without checking a book.
    ASSERT_EQ(books.size(), size_t(catalogue.bookIds().size()));
    std::set<std::string> categories;
    for (const ordered_json &book : books) {
        const std::string id = book.value("id", "");
        SCOPED_TRACE(id);
        categories.insert(book.value("categoryId", ""));
        EXPECT_TRUE(get(QString::fromStdString(book.value("coverUrl", ""))).body.startsWith("\x89PNG"));
        const ordered_json content = getJson(QString::fromStdString(book.value("bookSegmentsPath", "")));
        const ordered_json segments = content.value("segments", ordered_json::array());
        ASSERT_GT(segments.size(), 3u);
        int pictures = 0;
        for (size_t i = 0; i < segments.size(); ++i) {
            // A segment's index is its place in the list. The default of -1 matches no place, so a
            // missing index fails for segment 0 as well.
            EXPECT_EQ(segments[i].value("index", -1), int(i));
            if (segments[i].value("type", "") == "image") {
                ++pictures;
                EXPECT_TRUE(get(QString::fromStdString(segments[i].value("url", ""))).body.startsWith("\x89PNG"));
            }
        }
        EXPECT_EQ(pictures, 1);
        // The comparison below works both ways: the narrated book must have an audio path, and any
        // other book must have none.
        const bool narrated = QString::fromStdString(id) == StandInCatalogue::kNarratedBookId;
        const QString audio = QString::fromStdString(book.value("audioBookPath", ""));
        EXPECT_EQ(!audio.isEmpty(), narrated);
        if (narrated) {
            EXPECT_TRUE(get(audio).body.startsWith("RIFF"));
            EXPECT_FALSE(getJson(QString::fromStdString(book.value("timelineJsonPath", "")))
                             .value("timeline", ordered_json::array())
                             .empty());
        }
    }
    const ordered_json served = getJson(u"/api/BookCategory"_qs);
    EXPECT_EQ(served.size(), 2u);
    // Checked from the served side: a category that no book belongs to fails, and would be an
    // empty shelf in the app.
    for (const ordered_json &category : served)
        EXPECT_TRUE(categories.count(category.value("id", ""))) << category.dump();
    EXPECT_EQ(getJson(u"/api/Articles"_qs).value("items", ordered_json::array()).size(),
        size_t(catalogue.articleTitles().size()));
    // Without this the size comparison above would also hold for zero articles on both sides.
    EXPECT_FALSE(catalogue.articleTitles().isEmpty());
}

TEST_F(StandInCatalogueTest, ASeedFolderReplacesAndAddsFilesAtTheirPaths)
{
    QTemporaryDir seed;
    // The folders come first because QFile creates a file but not the folders above it.
    QDir().mkpath(seed.filePath(u"api"_qs));
    QDir().mkpath(seed.filePath(u"uploads/extra"_qs));
    // ASSERT_TRUE returns from the lambda only, which has to return void for it. The file is
    // flushed and closed when it goes out of scope, before addSeedFolder() reads the folder.
    const auto write = [&seed](const QString &name, const QByteArray &bytes) {
        QFile file(seed.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(u"api/Books.json"_qs, R"({"items":[]})");
    write(u"uploads/extra/notes.txt"_qs, "жазба");

    // Two is the number of files written above; the folders that hold them don't count.
    EXPECT_EQ(catalogue.addSeedFolder(seed.path()), 2);
    serve();
    EXPECT_EQ(get(u"/api/Books"_qs).body, R"({"items":[]})");
    EXPECT_EQ(get(u"/api/Books"_qs).headers.value("Content-Type").value_or(""), "application/json; charset=utf-8");
    EXPECT_EQ(get(u"/uploads/extra/notes.txt"_qs).body, "жазба");
    // A JSON file under api answers at its path without the suffix, and there only, while
    // notes.txt above keeps its full name.
    EXPECT_EQ(get(u"/api/Books.json"_qs).status, 404);
}

// A song the stand-in offers plays through the songs service: its play answer names an https file the stand-in
// serves, and the staging download keeps it as audio.
TEST_F(StandInCatalogueTest, PlayableSongsResolveAndDownloadThroughTheSongsService)
{
    // With no playable songs the loop below would run zero times and pass, so the test reports
    // itself as skipped instead.
    if (catalogue.playableSongIds().isEmpty())
        GTEST_SKIP() << "sox is not installed";
    serve();
    EXPECT_FALSE(getJson(u"/api/songs/categories"_qs).value("categories", ordered_json::array()).empty());

    SystemClock clock;
    MemoryStore preferences;
    ApiSettings settings;
    settings.primaryBaseUrl = backEnd.url(QString()).toString();
    const ApiConfig api(settings);
    QTemporaryDir folder;
    KazakhSongCatalogue songs(KazakhSongCatalogue::assetSource(AssetBundle::root()));
    // Declared after everything it is built from, and so destroyed before any of it.
    KazakhSongsService service({client, api, clock, preferences, {}, songs, folder.path(), {}, {}});
    // Each one, the one whose file name holds Kazakh letters and blanks too; its address names the stand-in's port,
    // or a program that trusts it would knock on 443.
    for (const QString &id : catalogue.playableSongIds()) {
        SCOPED_TRACE(id.toStdString());
        KazakhSongItem song;
        song.id = id;
        const KazakhSongPlaybackInfo playback = runNetworkTask(service.resolvePlayback(song, std::nullopt));
        ASSERT_TRUE(playback.playUrl.startsWith(u"https://"_qs)) << playback.playUrl.toStdString();
        // QUrl::port() gives -1 for an address that names no port, so leaving it out fails too.
        EXPECT_EQ(QUrl(playback.playUrl).port(), backEnd.port());
        song.audioUrl = playback.playUrl;
        const std::optional<QString> staged = runNetworkTask(service.prepareSongStagingDownload(song));
        ASSERT_TRUE(staged);
        QFile file(*staged);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(4) == "RIFF");
        // size() is the whole file's, whatever has been read so far. The bound keeps a bare header
        // or a short error body from passing as a song.
        EXPECT_GT(file.size(), 100000);
    }
    // Pins the song whose file name has Kazakh letters and a blank: if it were renamed, the loop
    // above would no longer cover such names.
    EXPECT_TRUE(StandInCatalogue::songStreamPath(u"POP-0001"_qs).contains(u"Жаңа таң"_qs));
}
