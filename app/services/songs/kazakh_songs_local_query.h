#pragma once

#include "app/models/songs/kazakh_song_category.h"
#include "app/models/songs/kazakh_song_item.h"
#include "app/models/songs/kazakh_songs_facets.h"
#include "app/models/songs/kazakh_songs_filter.h"
#include "app/models/songs/paged_kazakh_songs_result.h"
#include "app/services/songs/kazakh_song_scorer.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <vector>

// The catalogue's answers on the device: filtering, ordering and paging, facets, performers and category counts,
// computed over the whole list on every call.
namespace songQuery {

// What the local answers read of a song, worked out once when a catalogue is loaded.
struct SongFacts {
    // Lower-cased as the filters compare them.
    QString title, performer, composer, lyricist, genre, style, era, mood, id, lyrics, code, folder;
    QString year; // trimmed, compared as it stands
    QString key; // the song key: the id trimmed and upper-cased
    // The searched fields in one text, apart by NUL characters, so that one scan answers a search.
    QString searchText;
    bool hit = false;
    bool restricted = false;
    songScorer::ScoringFacts scoring;

    static SongFacts of(const KazakhSongItem &song);
};

// Songs with their facts, in catalogue order.
struct SongIndex {
    QList<KazakhSongItem> songs;
    std::vector<SongFacts> facts;

    static SongIndex build(QList<KazakhSongItem> songs);
};

bool isChina(const std::optional<QString> &countryCode);

// The songs that may appear in the country (the country code compared trimmed and upper-cased).
QList<KazakhSongItem> visibleSongs(const QList<KazakhSongItem> &songs, const std::optional<QString> &countryCode);

// The page the filter asks for among the songs that may appear in the country.
PagedKazakhSongsResult applyLocalFilterAndPaginate(
    const SongIndex &index, const KazakhSongsFilter &filter, const std::optional<QString> &countryCode);
PagedKazakhSongsResult applyLocalFilterAndPaginate(const QList<KazakhSongItem> &songs, const KazakhSongsFilter &filter);

// 0 known performer with a Cyrillic title and performer, 1 one of them Cyrillic, 2 a known performer, 3 otherwise.
int estradaHitQualityRank(const KazakhSongItem &song);
bool hasCyrillic(const QString &text);

const QStringList &preferredMoods();
const QStringList &preferredStyles();
const QStringList &preferredEras();
const QStringList &preferredGenres();

// Counts the trimmed, non-empty values; the preferred values first in their order, then the rest by count. With
// nothing counted: the preferred labels with count 0.
QList<KazakhSongsFacetOption> buildFacetCounts(const QStringList &values, const QStringList &preferred);
// The year texts with " ж.", newest text first; nothing when no song has a year.
QList<KazakhSongsFacetOption> yearFacets(const QList<KazakhSongItem> &songs);

enum class Facet { Mood, Style, Era, Genre };
QList<KazakhSongsFacetOption> facets(const QList<KazakhSongItem> &songs, Facet facet);

// At most 100 performers by song count, unknown ones left out.
QList<KazakhArtistSummary> topArtists(const QList<KazakhSongItem> &songs, const std::optional<QString> &categoryCode,
    const std::optional<QString> &search);

// Each category with the number of its songs and the first cover among them; unchanged when it has none.
QList<KazakhSongCategory> recountCategories(
    const QList<KazakhSongCategory> &categories, const QList<KazakhSongItem> &songs);

} // namespace songQuery
