/*
 * Builds a KazakhSongsService for tests over fakes that a test can change while it runs. The free
 * functions make the gzipped JSON that the catalogue reads, and the fixture holds that asset
 * together with the fake collaborators and the answers its callbacks give. Those callbacks read
 * the fixture's fields at call time through a pointer to it, so a test sets token, hostAddress or
 * asset before the call that needs them, and the fixture has to stay at one address.
 */
#pragma once

#include "app/config/api_config.h"
#include "app/services/songs/kazakh_song_catalogue.h"
#include "app/services/songs/kazakh_songs_service.h"
#include "app/storage/memory_store.h"
#include "app/utils/files/gzip_writer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace songs_fixture {

// A catalogue asset made from song objects, as the tools script writes it.
inline QByteArray catalogueAsset(const ordered_json &songs, const ordered_json &categories = ordered_json::array())
{
    ordered_json root = ordered_json::object();
    root["categories"] = categories;
    root["songs"] = songs;
    const std::string text = root.dump();
    return gzipCompress(QByteArrayView(text.data(), qsizetype(text.size())));
}

inline ordered_json songJson(const QString &id, const QString &code, const QString &year, const QString &performer = {})
{
    ordered_json song = ordered_json::object();
    song["id"] = id;
    song["title"] = QStringLiteral("Ән ") + id;
    song["categoryCode"] = code;
    song["year"] = year;
    song["performer"] = performer;
    return song;
}

// A songs service over a fake network, a memory store, a fake clock and a temporary songs folder.
struct SongsFixture {
    FakeClock clock;
    FakeHttpClient http;
    MemoryStore preferences;
    ApiConfig api {ApiSettings {}};
    QTemporaryDir dir;
    QByteArray asset;
    // Counts runs of the catalogue's loader, so a test can tell a fresh read from a reused one.
    int assetReads = 0;
    std::optional<QString> hostAddress;
    int lookups = 0;
    std::optional<QString> token;
    // Handed over in makeService, which the constructor already calls; a test with another limit
    // sets it and then makes a new service.
    qint64 folderLimit = KazakhSongsService::kMaxFolderBytes;
    KazakhSongCatalogue catalogue {[this] {
        ++assetReads;
        return asset;
    }};
    // Its callbacks point into the fixture. Being the last member it is destroyed first, before
    // the fields they read.
    std::unique_ptr<KazakhSongsService> service;

    explicit SongsFixture(const ordered_json &songs = ordered_json::array())
        : asset(catalogueAsset(songs))
    {
        service = makeService();
    }

    QString songsFolder() const { return QDir(dir.path()).filePath(QStringLiteral("kazakh_songs")); }

    // A second call gives a service over the same folder, preferences and catalogue, with the
    // counters running on, much like a restart of the app.
    std::unique_ptr<KazakhSongsService> makeService()
    {
        SongsFixture *self = this;
        KazakhSongsService::Context context {http, api, clock, preferences,
            [self]() -> QCoro::Task<std::optional<QString>> { co_return self->token; }, catalogue, songsFolder(),
            [self](QString) -> QCoro::Task<std::optional<QString>> {
                ++self->lookups;
                co_return self->hostAddress;
            },
            {}, folderLimit};
        return std::make_unique<KazakhSongsService>(std::move(context));
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(clock, std::move(task));
    }
};

} // namespace songs_fixture
