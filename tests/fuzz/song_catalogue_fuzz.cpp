// libFuzzer target for the song catalogue and the song records: an input in gzip form is read as the shipped
// catalogue asset; any other input is read as JSON, gzipped and read as the asset, and each of its objects (or the
// objects of its list) goes through every song record reader. The catalogue fails only with the gzip reader's
// FormatError or a runtime error of its own, a song page only with its FormatError; the other readers never fail.
// Promises: a song or category written as JSON reads back as the same record; a cached entry reads back as the same
// entry; the local answers over a loaded catalogue page within its bounds.
#include "app/models/songs/cached_kazakh_song_entry.h"
#include "app/models/songs/kazakh_song_category.h"
#include "app/models/songs/kazakh_song_item.h"
#include "app/models/songs/kazakh_song_playback_info.h"
#include "app/models/songs/kazakh_song_recommendation.h"
#include "app/models/songs/paged_kazakh_songs_result.h"
#include "app/services/songs/kazakh_song_catalogue.h"
#include "app/services/songs/kazakh_songs_local_query.h"
#include "app/utils/errors/format_error.h"
#include "app/utils/files/gzip_writer.h"
#include "app/utils/json/json.h"
#include "tests/fuzz/fuzz_support.h"

#include <stdexcept>

namespace {

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1735689600000, Qt::UTC);

void checkPage(const PagedKazakhSongsResult &page, const char *what)
{
    fuzz::check(page.items.size() <= KazakhSongsFilter::kPageSize, what, QString::number(page.items.size()));
    fuzz::check(page.page >= 1 && page.page <= page.totalPages, what,
        QString::number(page.page) + u'/' + QString::number(page.totalPages));
}

// The device's answers over a loaded catalogue: every filter the player builds from the songs' own values.
void checkLocalAnswers(const KazakhSongCatalogue::Contents &contents)
{
    const songQuery::SongIndex index = songQuery::SongIndex::build(contents.songs);
    checkPage(songQuery::applyLocalFilterAndPaginate(index, KazakhSongsFilter::defaultFilter(), std::nullopt),
        "the hits page within its bounds");
    checkPage(songQuery::applyLocalFilterAndPaginate(index, KazakhSongsFilter::offlineFilter(), QStringLiteral("CN")),
        "the offline page within its bounds");
    if (!contents.songs.isEmpty()) {
        const KazakhSongItem &first = contents.songs.front();
        KazakhSongsFilter filter;
        filter.category = first.categoryCode;
        filter.search = first.title.left(3);
        filter.year = first.year;
        filter.performer = first.performer;
        filter.sortBy = QStringLiteral("year");
        filter.sortOrder = QStringLiteral("desc");
        filter.page = 2;
        checkPage(
            songQuery::applyLocalFilterAndPaginate(index, filter, std::nullopt), "a filtered page within its bounds");
        for (const char *key : {"title", "performer", "duration", "index"}) {
            filter = KazakhSongsFilter {};
            filter.sortBy = QString::fromLatin1(key);
            filter.category = QStringLiteral("HIT");
            checkPage(
                songQuery::applyLocalFilterAndPaginate(index, filter, std::nullopt), "a sorted page within its bounds");
        }
        songQuery::topArtists(contents.songs, first.categoryCode, first.performer);
    }
    for (const songQuery::Facet facet :
        {songQuery::Facet::Mood, songQuery::Facet::Style, songQuery::Facet::Era, songQuery::Facet::Genre})
        songQuery::facets(contents.songs, facet);
    songQuery::yearFacets(contents.songs);
    songQuery::recountCategories(
        contents.categories.isEmpty() ? KazakhSongCategory::defaults() : contents.categories, contents.songs);
}

void checkCatalogue(const QByteArray &gzipBytes)
{
    std::optional<KazakhSongCatalogue::Contents> contents;
    try {
        contents = KazakhSongCatalogue::parse(gzipBytes);
    } catch (const FormatError &) {
        return;
    } catch (const std::runtime_error &) {
        return;
    }
    if (contents)
        checkLocalAnswers(*contents);
}

void checkSong(const ordered_json &object)
{
    const KazakhSongItem song = KazakhSongItem::fromJson(object);
    song.primaryStreamUrl();
    song.fallbackStreamUrl();
    song.formattedDuration();
    song.parsedNumericYear();
    song.guestRecommendationPriorityTier();
    songQuery::estradaHitQualityRank(song);
    songQuery::SongFacts::of(song);
    // What is stored reads back as itself: the written classification is already the effective one.
    const ordered_json written = song.toJson();
    const ordered_json again = KazakhSongItem::fromJson(written).toJson();
    if (again != written)
        fuzz::fail("a written song reads back as the same song",
            QString::fromStdString(json::compact(written) + "\n----\n" + json::compact(again)));
    song.copyWith(QStringLiteral("сөз")).toJson();

    CachedKazakhSongEntry entry = CachedKazakhSongEntry::fromJson(object, kNow);
    const ordered_json stored = entry.toJson();
    const ordered_json reread = CachedKazakhSongEntry::fromJson(stored, kNow).toJson();
    if (reread != stored)
        fuzz::fail("a cached song reads back as the same entry",
            QString::fromStdString(json::compact(stored) + "\n----\n" + json::compact(reread)));
    entry.toEncodedJson();
}

void checkRecords(const ordered_json &object)
{
    checkSong(object);
    const KazakhSongCategory category = KazakhSongCategory::fromJson(object);
    const KazakhSongCategory rereadCategory = KazakhSongCategory::fromJson(category.toJson());
    if (rereadCategory != category)
        fuzz::fail("a written category reads back as the same category",
            QString::fromStdString(json::compact(category.toJson())));
    KazakhSongPlaybackInfo::fromJson(object);
    RecommendedKazakhSongItem::fromJson(object);
    KazakhSongRecommendationResult::fromJson(object);
    try {
        PagedKazakhSongsResult::fromJson(object);
    } catch (const PagedKazakhSongsResult::FormatError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.startsWith("\x1f\x8b")) {
        checkCatalogue(bytes);
        return 0;
    }
    const std::optional<ordered_json> root = json::parse(std::string_view(bytes.constData(), size));
    if (!root)
        return 0;
    checkCatalogue(gzipCompress(bytes));
    if (root->is_array()) {
        for (const ordered_json &item : *root)
            if (item.is_object())
                checkRecords(item);
    } else if (root->is_object()) {
        checkRecords(*root);
        for (const char *key : {"songs", "categories", "items"}) {
            const auto list = root->find(key);
            if (list != root->end() && list->is_array())
                for (const ordered_json &item : *list)
                    if (item.is_object())
                        checkRecords(item);
        }
    }
    return 0;
}
