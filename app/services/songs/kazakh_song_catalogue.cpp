/*
 * Loads the song catalogue from a gzipped JSON asset and answers from memory afterwards.
 * ensureLoaded() lets concurrent callers share one load(), which reads, parses and indexes on a
 * worker and stores m_categories and m_index once the worker's result has been awaited. Both must
 * be set for the catalogue to count as loaded; until then the getters return empty values.
 */
#include "app/services/songs/kazakh_song_catalogue.h"

#include "app/platform/files/asset_bundle.h"
#include "app/services/songs/kazakh_songs_local_query.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_gunzip_io.h"
#include "app/utils/json/json.h"
#include "engine/thread_hand_off.h"

#include <stdexcept>

KazakhSongCatalogue::KazakhSongCatalogue(AssetSource source)
    : m_source(std::move(source))
{
}

KazakhSongCatalogue::AssetSource KazakhSongCatalogue::assetSource(const AssetBundle &bundle)
{
    // The bundle is captured by copy, because the source runs later, when the caller's reference
    // may be gone.
    return [bundle] { return bundle.load(kAssetKey); };
}

std::optional<KazakhSongCatalogue::Contents> KazakhSongCatalogue::parse(const QByteArray &gzipBytes)
{
    // The same gzip reader as the conversion bundles: bounded, and strict about truncated streams.
    const QByteArray text = gunzipZaze2KzBundle(gzipBytes);
    const std::optional<ordered_json> root = json::parse(std::string_view(text.constData(), size_t(text.size())));
    if (!root)
        throw std::runtime_error("song catalogue: not JSON");
    if (!root->is_object())
        return std::nullopt;
    Contents contents;
    // A missing or null list counts as empty; any other value that is not a list throws, and
    // load() then falls back to its defaults.
    const auto listOf = [&](const char *key) -> const ordered_json * {
        const auto found = root->find(key);
        if (found == root->end() || found->is_null())
            return nullptr;
        if (!found->is_array())
            throw std::runtime_error(std::string("song catalogue: \"") + key + "\" is not a list");
        return &*found;
    };
    if (const ordered_json *categories = listOf("categories"))
        for (const ordered_json &item : *categories)
            if (item.is_object())
                contents.categories.append(KazakhSongCategory::fromJson(item));
    if (const ordered_json *songs = listOf("songs")) {
        contents.songs.reserve(qsizetype(songs->size()));
        for (const ordered_json &item : *songs) {
            // An entry that is not an object, like a song without an id below, is skipped without
            // failing the whole catalogue.
            if (!item.is_object())
                continue;
            KazakhSongItem song = KazakhSongItem::fromJson(item);
            if (!song.id.isEmpty())
                contents.songs.append(std::move(song));
        }
    }
    return contents;
}

QCoro::Task<> KazakhSongCatalogue::ensureLoaded()
{
    if (isLoaded())
        co_return;
    co_await m_loading.run([this] { return load(); });
}

QCoro::Task<> KazakhSongCatalogue::load()
{
    try {
        // The worker gets its own copy, so it does not read the member from another thread.
        AssetSource source = m_source;
        ++m_parseCount;
        using Loaded = std::optional<std::pair<QList<KazakhSongCategory>, std::shared_ptr<const songQuery::SongIndex>>>;
        QCoro::Task<Loaded> parsing = threadHandOff::run([source]() -> Loaded {
            std::optional<Contents> contents = parse(source());
            if (!contents)
                return std::nullopt;
            return std::pair(contents->categories,
                std::make_shared<const songQuery::SongIndex>(songQuery::SongIndex::build(std::move(contents->songs))));
        });
        Loaded loaded = co_await std::move(parsing);
        if (!loaded)
            co_return; // not an object: the next caller loads again
        // An empty category list is replaced by the defaults, while an empty song list stays
        // empty.
        m_categories = loaded->first.isEmpty() ? KazakhSongCategory::defaults() : loaded->first;
        m_index = loaded->second;
    } catch (...) {
        // isLoaded() tests both fields, so each one still unset gets a value even after a failure.
        if (!m_categories)
            m_categories = KazakhSongCategory::defaults();
        if (!m_index)
            m_index = std::make_shared<const songQuery::SongIndex>();
    }
}

QList<KazakhSongCategory> KazakhSongCatalogue::categories() const
{
    return m_categories.value_or(QList<KazakhSongCategory> {});
}

QList<KazakhSongItem> KazakhSongCatalogue::songs() const
{
    return m_index ? m_index->songs : QList<KazakhSongItem> {};
}

const songQuery::SongIndex &KazakhSongCatalogue::index() const
{
    // Gives the returned reference something to refer to before loading; a reference taken that
    // early does not see songs loaded later.
    static const songQuery::SongIndex empty;
    return m_index ? *m_index : empty;
}
