#pragma once

#include "app/models/songs/kazakh_song_category.h"
#include "app/models/songs/kazakh_song_item.h"
#include "app/utils/async/single_flight.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AssetBundle;
namespace songQuery {
struct SongIndex;
}

// The song catalogue shipped with the application, loaded once per process and shared by every songs service:
// the asset is read, gunzipped and parsed on a worker, and concurrent callers share one load. A damaged asset
// leaves the default categories and no songs, and is not read again; only an asset whose JSON is not an object
// leaves the catalogue unloaded, so that the next caller tries again.
class KazakhSongCatalogue {
public:
    static inline const QString kAssetKey = QStringLiteral("assets/sounds/kazakh_songs_catalog.json.gz");

    // Gives the asset's bytes; runs on a worker, throws when the asset cannot be read.
    using AssetSource = std::function<QByteArray()>;

    explicit KazakhSongCatalogue(AssetSource source);
    // Reads kAssetKey from the bundle.
    static AssetSource assetSource(const AssetBundle &bundle);

    // What a parsed asset holds; none when its JSON is not an object. Throws for unreadable gzip or JSON and for
    // "categories" or "songs" values that are not lists.
    struct Contents {
        QList<KazakhSongCategory> categories;
        QList<KazakhSongItem> songs;
    };
    static std::optional<Contents> parse(const QByteArray &gzipBytes);

    QCoro::Task<> ensureLoaded();
    bool isLoaded() const { return m_categories && m_index; }
    // Parses done so far (a test counts them).
    int parseCount() const { return m_parseCount; }

    // Empty until loaded.
    QList<KazakhSongCategory> categories() const;
    QList<KazakhSongItem> songs() const;
    // The songs with what the local answers read of them; empty until loaded.
    const songQuery::SongIndex &index() const;

private:
    QCoro::Task<> load();

    AssetSource m_source;
    std::optional<QList<KazakhSongCategory>> m_categories;
    std::shared_ptr<const songQuery::SongIndex> m_index;
    SingleFlight<> m_loading;
    int m_parseCount = 0;
};
