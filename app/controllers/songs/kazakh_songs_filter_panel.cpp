/*
 * Builds the rows of filter pills and the summary chips from the player state, which it only
 * reads. Each pill carries a complete target filter: a copy of the current one with the row's own
 * field replaced, so choices made in other rows survive unless the row clears them on purpose. The
 * era, year, style and mood rows share `facetRow`, while the genre and performer rows have their
 * own rules. Selecting a pill therefore means applying its target as it stands, with nothing left
 * to merge.
 */
#include "app/controllers/songs/kazakh_songs_filter_panel.h"

#include "app/controllers/songs/kazakh_songs_player_controller.h"
#include "app/controllers/songs/kazakh_songs_player_texts.h"

using namespace Qt::StringLiterals;

namespace kazakhSongsPanel {
namespace {

using Field = std::optional<QString> KazakhSongsFilter::*;

QString text(const std::optional<QString> &field)
{
    return field.value_or(QString());
}

// Every pill but "Барлық орындаушы" leaves the saved-only view.
KazakhSongsFilter leavingSaved(KazakhSongsFilter filter)
{
    filter.onlyCachedOffline = false;
    return filter;
}

KazakhSongsFilter sorted(KazakhSongsFilter filter, const QString &by, const QString &order)
{
    filter.sortBy = by;
    filter.sortOrder = order;
    return filter;
}

// A facet row: its "all" pill, which clears the field, then one pill per option. `alsoClears` is cleared by
// every pill of the row (the era row clears the year).
QList<KazakhSongsFilterPill> facetRow(const QString &allLabel, Field field, const QList<KazakhSongsFacetOption> &facets,
    const QString &prefix, const KazakhSongsFilter &current, Field alsoClears = nullptr)
{
    // An absent field and an empty one count alike as nothing chosen, which is what selects the
    // "all" pill.
    const QString chosen = text(current.*field);
    // The pills start from this copy. With a performer and the year 1995 chosen, an era pill keeps
    // the performer, sets the era and drops the year.
    KazakhSongsFilter base = leavingSaved(current);
    if (alsoClears)
        (base.*alsoClears).reset();
    KazakhSongsFilter all = base;
    (all.*field).reset();
    QList<KazakhSongsFilterPill> row;
    row.append({allLabel, std::nullopt, chosen.isEmpty(), QString(), all});
    for (const KazakhSongsFacetOption &facet : facets) {
        KazakhSongsFilter target = base;
        target.*field = facet.value;
        row.append({facet.label, facet.count, chosen == facet.value, prefix + facet.value, target});
    }
    return row;
}

} // namespace

std::optional<KazakhSongsFilter> filterForTab(KazakhSongsDimensionTab tab, const KazakhSongsFilter &current)
{
    // The saved tab replaces the whole filter, so choices made in the other tabs do not narrow the
    // saved songs.
    if (tab == KazakhSongsDimensionTab::offlineSaved)
        return KazakhSongsFilter::offlineFilter();
    // Leaving the saved-only view selects the hits, latest year first. Between the other tabs no
    // filter is returned, so switching them changes only which pills are on view.
    if (current.onlyCachedOffline) {
        KazakhSongsFilter hits = sorted(leavingSaved(current), u"year"_s, u"desc"_s);
        hits.category = u"HIT"_s;
        return hits;
    }
    return std::nullopt;
}

QList<KazakhSongsFilterPill> genreRow(const KazakhSongsPlayerState &state)
{
    const KazakhSongsFilter &filter = state.filter;
    const QString category = text(filter.category);
    // A category and a genre are alternatives here: choosing a category pill clears the genre, and
    // the pill also sets the sort order that goes with it.
    const auto withCategory = [&](std::optional<QString> code, const QString &by, const QString &order) {
        KazakhSongsFilter target = sorted(leavingSaved(filter), by, order);
        target.category = std::move(code);
        target.genre.reset();
        return target;
    };
    const auto categoryPill = [&](const KazakhSongCategory &item) {
        return KazakhSongsFilterPill {item.genreTitleKk, item.tracksCount,
            category.toUpper() == item.categoryCode.toUpper(), u"kazakh-songs-cat-"_s + item.categoryCode,
            withCategory(item.categoryCode, u"index"_s, u"asc"_s)};
    };
    QList<KazakhSongsFilterPill> row;
    row.append({KazakhSongsTexts::newestHits, std::nullopt, category.toUpper() == u"HIT"_s, u"kazakh-songs-cat-HIT"_s,
        withCategory(u"HIT"_s, u"year"_s, u"desc"_s)});
    const auto isPop
        = [](const KazakhSongCategory &item) { return item.categoryCode.trimmed().toUpper() == u"POP"_s; };
    // Only the first POP category is placed here, ahead of "all genres"; the later loop skips POP
    // categories altogether. For ROCK, POP, FOLK the row reads hits, POP, all, ROCK, FOLK.
    for (const KazakhSongCategory &item : state.categories) {
        if (isPop(item)) {
            row.append(categoryPill(item));
            break;
        }
    }
    // Selected only with neither a category nor a genre, because a genre can be chosen through the
    // facet pills below while the category is empty.
    row.append({KazakhSongsTexts::allGenres, std::nullopt, category.isEmpty() && text(filter.genre).isEmpty(),
        u"kazakh-songs-cat-ALL"_s, withCategory(std::nullopt, u"index"_s, u"asc"_s)});
    for (const KazakhSongCategory &item : state.categories) {
        if (!isPop(item))
            row.append(categoryPill(item));
    }
    // Without categories the genre facets fill the row. Their pills set the genre and leave the
    // saved-only view, but keep the category and sort order.
    if (state.categories.isEmpty()) {
        for (const KazakhSongsFacetOption &facet : state.genreFacets) {
            KazakhSongsFilter target = leavingSaved(filter);
            target.genre = facet.value;
            row.append({facet.label, facet.count, text(filter.genre) == facet.value, QString(), target});
        }
    }
    return row;
}

QList<KazakhSongsFilterPill> performerRow(const KazakhSongsPlayerState &state)
{
    const KazakhSongsFilter &filter = state.filter;
    KazakhSongsFilter all = leavingSaved(filter);
    all.performer.reset();
    QList<KazakhSongsFilterPill> row;
    row.append({KazakhSongsTexts::allPerformers, std::nullopt, text(filter.performer).isEmpty(), QString(), all});
    // `mid` copes with a list shorter than the limit, so no size check is needed.
    for (const KazakhArtistSummary &artist : state.topArtists.mid(0, kPerformerPills)) {
        KazakhSongsFilter target = leavingSaved(filter);
        target.performer = artist.name;
        row.append({artist.name, artist.songCount, text(filter.performer) == artist.name,
            u"kazakh-songs-artist-"_s + artist.name, target});
    }
    return row;
}

std::optional<KazakhSongsFilter> anyPerformer(const KazakhSongsFilter &current)
{
    if (text(current.performer).isEmpty())
        return std::nullopt;
    KazakhSongsFilter target = current;
    target.performer.reset();
    return target;
}

QList<KazakhSongsFilterPill> eraRow(const KazakhSongsPlayerState &state)
{
    return facetRow(KazakhSongsTexts::allEras, &KazakhSongsFilter::era, state.eraFacets, u"kazakh-songs-era-"_s,
        state.filter, &KazakhSongsFilter::year);
}

// No second field is cleared here: picking a year keeps the era, whereas picking an era drops the
// year.
QList<KazakhSongsFilterPill> yearRow(const KazakhSongsPlayerState &state)
{
    return facetRow(KazakhSongsTexts::allYears, &KazakhSongsFilter::year, state.yearFacets, u"kazakh-songs-year-"_s,
        state.filter);
}

QList<KazakhSongsFilterPill> styleRow(const KazakhSongsPlayerState &state)
{
    return facetRow(KazakhSongsTexts::allStyles, &KazakhSongsFilter::style, state.styleFacets,
        u"kazakh-songs-style-"_s, state.filter);
}

QList<KazakhSongsFilterPill> moodRow(const KazakhSongsPlayerState &state)
{
    return facetRow(KazakhSongsTexts::allMoods, &KazakhSongsFilter::mood, state.moodFacets, u"kazakh-songs-mood-"_s,
        state.filter);
}

QStringList summaryChips(const KazakhSongsFilter &filter)
{
    QStringList chips;
    // The hits have a label of their own; other categories appear by their code, since only the
    // filter is at hand and not the category titles.
    const QString category = text(filter.category).trimmed();
    if (!category.isEmpty())
        chips.append(u"Санат: "_s + (category.toUpper() == u"HIT"_s ? KazakhSongsTexts::newestHits : category));
    const auto add = [&chips](const QString &prefix, const std::optional<QString> &field) {
        // A text that is not empty proves that the optional holds a value, so it may be
        // dereferenced.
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
