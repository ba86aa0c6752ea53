#include "app/controllers/songs/kazakh_songs_filter_panel.h"

#include "app/controllers/songs/kazakh_songs_player_controller.h"
#include "app/controllers/songs/kazakh_songs_player_texts.h"

namespace kazakhSongsPanel {
namespace {

using Changes = KazakhSongsFilter::Changes;
using TextChange = KazakhSongsFilter::TextChange;

// Given without a value: copyWith clears the field.
const TextChange kAbsent = std::optional<QString>();

TextChange value(const QString &text)
{
    return std::optional<QString>(text);
}

QString text(const std::optional<QString> &field)
{
    return field.value_or(QString());
}

// Every pill but "Барлық орындаушы" leaves the saved-only view.
KazakhSongsFilter select(const KazakhSongsFilter &current, Changes changes)
{
    changes.onlyCachedOffline = false;
    return current.copyWith(changes);
}

QList<KazakhSongsFilterPill> facetRow(const QString &allLabel, const std::optional<QString> &field,
    const QList<KazakhSongsFacetOption> &facets, const QString &prefix, const KazakhSongsFilter &current,
    const std::function<Changes(const TextChange &)> &changes)
{
    QList<KazakhSongsFilterPill> row;
    row.append({allLabel, std::nullopt, text(field).isEmpty(), QString(), select(current, changes(kAbsent))});
    for (const KazakhSongsFacetOption &facet : facets)
        row.append({facet.label, facet.count, text(field) == facet.value, prefix + facet.value,
            select(current, changes(value(facet.value)))});
    return row;
}

} // namespace

std::optional<KazakhSongsFilter> filterForTab(KazakhSongsDimensionTab tab, const KazakhSongsFilter &current)
{
    if (tab == KazakhSongsDimensionTab::offlineSaved)
        return KazakhSongsFilter::offlineFilter();
    if (current.onlyCachedOffline)
        return current.copyWith({.category = value(u"HIT"_s),
            .onlyCachedOffline = false,
            .sortBy = u"year"_s,
            .sortOrder = u"desc"_s});
    return std::nullopt;
}

QList<KazakhSongsFilterPill> genreRow(const KazakhSongsPlayerState &state)
{
    const KazakhSongsFilter &filter = state.filter;
    const QString category = text(filter.category);
    const auto categoryPill = [&](const KazakhSongCategory &item) {
        return KazakhSongsFilterPill {item.genreTitleKk, item.tracksCount,
            category.toUpper() == item.categoryCode.toUpper(), u"kazakh-songs-cat-"_s + item.categoryCode,
            select(filter,
                {.category = value(item.categoryCode), .genre = kAbsent, .sortBy = u"index"_s, .sortOrder = u"asc"_s})};
    };
    QList<KazakhSongsFilterPill> row;
    row.append({KazakhSongsTexts::newestHits, std::nullopt, category.toUpper() == u"HIT"_s, u"kazakh-songs-cat-HIT"_s,
        select(filter, {.category = value(u"HIT"_s), .genre = kAbsent, .sortBy = u"year"_s, .sortOrder = u"desc"_s})});
    const auto isPop
        = [](const KazakhSongCategory &item) { return item.categoryCode.trimmed().toUpper() == u"POP"_s; };
    for (const KazakhSongCategory &item : state.categories) {
        if (isPop(item)) {
            row.append(categoryPill(item));
            break;
        }
    }
    row.append({KazakhSongsTexts::allGenres, std::nullopt, category.isEmpty() && text(filter.genre).isEmpty(),
        u"kazakh-songs-cat-ALL"_s,
        select(filter, {.category = kAbsent, .genre = kAbsent, .sortBy = u"index"_s, .sortOrder = u"asc"_s})});
    for (const KazakhSongCategory &item : state.categories) {
        if (!isPop(item))
            row.append(categoryPill(item));
    }
    if (state.categories.isEmpty()) {
        for (const KazakhSongsFacetOption &facet : state.genreFacets)
            row.append({facet.label, facet.count, text(filter.genre) == facet.value, QString(),
                select(filter, {.genre = value(facet.value)})});
    }
    return row;
}

QList<KazakhSongsFilterPill> performerRow(const KazakhSongsPlayerState &state)
{
    const KazakhSongsFilter &filter = state.filter;
    QList<KazakhSongsFilterPill> row;
    row.append({KazakhSongsTexts::allPerformers, std::nullopt, text(filter.performer).isEmpty(), QString(),
        select(filter, {.performer = kAbsent})});
    for (const KazakhArtistSummary &artist : state.topArtists.mid(0, kPerformerPills))
        row.append({artist.name, artist.songCount, text(filter.performer) == artist.name,
            u"kazakh-songs-artist-"_s + artist.name, select(filter, {.performer = value(artist.name)})});
    return row;
}

std::optional<KazakhSongsFilter> anyPerformer(const KazakhSongsFilter &current)
{
    if (text(current.performer).isEmpty())
        return std::nullopt;
    return current.copyWith({.performer = kAbsent});
}

QList<KazakhSongsFilterPill> eraRow(const KazakhSongsPlayerState &state)
{
    return facetRow(KazakhSongsTexts::allEras, state.filter.era, state.eraFacets, u"kazakh-songs-era-"_s,
        state.filter, [](const TextChange &era) { return Changes {.era = era, .year = kAbsent}; });
}

QList<KazakhSongsFilterPill> yearRow(const KazakhSongsPlayerState &state)
{
    return facetRow(KazakhSongsTexts::allYears, state.filter.year, state.yearFacets, u"kazakh-songs-year-"_s,
        state.filter, [](const TextChange &year) { return Changes {.year = year}; });
}

QList<KazakhSongsFilterPill> styleRow(const KazakhSongsPlayerState &state)
{
    return facetRow(KazakhSongsTexts::allStyles, state.filter.style, state.styleFacets, u"kazakh-songs-style-"_s,
        state.filter, [](const TextChange &style) { return Changes {.style = style}; });
}

QList<KazakhSongsFilterPill> moodRow(const KazakhSongsPlayerState &state)
{
    return facetRow(KazakhSongsTexts::allMoods, state.filter.mood, state.moodFacets, u"kazakh-songs-mood-"_s,
        state.filter, [](const TextChange &mood) { return Changes {.mood = mood}; });
}

QStringList summaryChips(const KazakhSongsFilter &filter)
{
    QStringList chips;
    const QString category = text(filter.category).trimmed();
    if (!category.isEmpty())
        chips.append(u"Санат: "_s + (category.toUpper() == u"HIT"_s ? KazakhSongsTexts::newestHits : category));
    const auto add = [&chips](const QString &prefix, const std::optional<QString> &field) {
        if (!text(field).isEmpty())
            chips.append(prefix + *field);
    };
    add(u"Жанр: "_s, filter.genre);
    add(u"Орындаушы: "_s, filter.performer);
    add(u"Дәуір: "_s, filter.era);
    add(u"Жылы: "_s, filter.year);
    add(u"Стилі: "_s, filter.style);
    add(u"Сарыны: "_s, filter.mood);
    if (filter.onlyCachedOffline)
        chips.append(KazakhSongsTexts::onlySaved);
    return chips;
}

} // namespace kazakhSongsPanel
