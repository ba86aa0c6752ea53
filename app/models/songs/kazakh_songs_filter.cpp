/*
 * Holds the rules for changing a catalogue filter, turning it into query parameters and telling
 * whether it narrows the list. Blank texts are treated as unset when the query is built and when
 * active filters are looked for, though copyWith stores them as given.
 */
#include "app/models/songs/kazakh_songs_filter.h"

using namespace Qt::StringLiterals;

namespace {

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// The outer optional says whether to touch the field and the inner one is the new value: none
// keeps "abc", while an engaged optional holding none clears it.
void apply(std::optional<QString> &field, const KazakhSongsFilter::TextChange &change)
{
    if (change)
        field = *change;
}

} // namespace

KazakhSongsFilter KazakhSongsFilter::copyWith(const Changes &changes) const
{
    KazakhSongsFilter copy = *this;
    apply(copy.category, changes.category);
    apply(copy.search, changes.search);
    apply(copy.performer, changes.performer);
    apply(copy.genre, changes.genre);
    apply(copy.style, changes.style);
    apply(copy.era, changes.era);
    apply(copy.year, changes.year);
    apply(copy.mood, changes.mood);
    if (changes.onlyCachedOffline)
        copy.onlyCachedOffline = *changes.onlyCachedOffline;
    if (changes.sortBy)
        copy.sortBy = *changes.sortBy;
    if (changes.sortOrder)
        copy.sortOrder = *changes.sortOrder;
    // The page is not reset when another field changes, so a caller that wants the first page of a
    // new search must pass page 1 too.
    if (changes.page)
        copy.page = *changes.page;
    // The copy takes the fixed size even if this filter carried another pageSize.
    copy.pageSize = kPageSize;
    return copy;
}

QList<QPair<QString, QString>> KazakhSongsFilter::toQueryParameters() const
{
    QList<QPair<QString, QString>> query {
        {u"page"_s, QString::number(page)},
        {u"pageSize"_s, QString::number(pageSize)},
        {u"sortBy"_s, sortBy},
        {u"sortOrder"_s, sortOrder},
    };
    // Pointers to the fields avoid copying the texts; they are used only within this call, while
    // the filter is alive.
    const std::pair<QString, const std::optional<QString> *> texts[] = {{u"category"_s, &category},
        {u"search"_s, &search}, {u"performer"_s, &performer}, {u"genre"_s, &genre}, {u"style"_s, &style},
        {u"era"_s, &era}, {u"year"_s, &year}, {u"mood"_s, &mood}};
    for (const auto &[name, value] : texts)
        if (!isBlank(*value))
            query.append({name, (*value)->trimmed()});
    return query;
}

bool KazakhSongsFilter::hasActiveFilters() const
{
    for (const std::optional<QString> *text : {&category, &search, &performer, &genre, &style, &era, &year, &mood})
        if (!isBlank(*text))
            return true;
    // The offline switch counts as a filter although toQueryParameters leaves it out; sorting and
    // paging do not count.
    return onlyCachedOffline;
}

KazakhSongsFilter KazakhSongsFilter::defaultFilter()
{
    KazakhSongsFilter filter;
    filter.category = u"HIT"_s;
    filter.sortBy = u"year"_s;
    filter.sortOrder = u"desc"_s;
    return filter;
}

KazakhSongsFilter KazakhSongsFilter::offlineFilter()
{
    KazakhSongsFilter filter;
    filter.onlyCachedOffline = true;
    return filter;
}
