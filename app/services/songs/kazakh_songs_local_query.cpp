/*
 * Answers catalogue questions from a song list held in memory. Building an index lower-cases and
 * joins each song's texts once, so that a page request compares ready strings: it picks candidates
 * by country and category, narrows them by the remaining filters, sorts what is left and copies
 * out one page. Songs and facts are parallel arrays joined by position. The facet, performer and
 * category functions read the songs directly and need no index. Nothing but constant texts is kept
 * between calls.
 */
#include "app/services/songs/kazakh_songs_local_query.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace songQuery {
namespace {

constexpr int kMaxArtists = 100;

// An absent filter and a blank one both give an empty text, which the callers read as no
// restriction.
QString trimmedOf(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// Expects a name already lower-cased, as the search is case-sensitive. The word may stand anywhere
// in the name.
bool isUnknownPerformer(const QString &lowerName)
{
    return lowerName.contains(u"белгісіз"_s);
}

// What the ordering reads of a song.
struct SortEntry {
    // Both pointers lead into the index, so an entry is valid only while the index's songs and
    // facts stay where they are.
    const KazakhSongItem *song;
    const SongFacts *facts;
};

// Compares instead of subtracting, so that values far apart cannot overflow.
int compareInts(qint64 a, qint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// QString::compare promises a sign but no size; reduced to -1, 0 or 1, its result can be
// multiplied by a direction.
int signOf(int comparison)
{
    return comparison < 0 ? -1 : (comparison > 0 ? 1 : 0);
}

// A key that is not recognised falls through to the catalogue index at the end. Title, performer
// and duration have no tie-break of their own: equal songs give 0 and are left to the stable sort.
int compareByKey(const SortEntry &a, const SortEntry &b, const QString &key, bool descending)
{
    const int sign = descending ? -1 : 1;
    if (key == u"title"_s)
        return sign * signOf(QString::compare(a.facts->title, b.facts->title));
    if (key == u"performer"_s)
        return sign * signOf(QString::compare(a.facts->performer, b.facts->performer));
    // The inner comparison is a bool that counts as 0 or 1, so equal durations give 0.
    if (key == u"duration"_s)
        return sign * (a.song->durationSec < b.song->durationSec ? -1 : (a.song->durationSec > b.song->durationSec));
    // The direction turns only the year and its text. Tier, rank and index ascend either way: two
    // songs of 2021 with tiers 2 and 0 come out as 0, 2 whether the years run up or down.
    if (key == u"year"_s) {
        if (const int byYear = compareInts(a.facts->scoring.year, b.facts->scoring.year))
            return sign * byYear;
        // Songs without a numeric year all count as 0 above; their texts still tell them apart
        // here.
        if (const int byText = signOf(QString::compare(a.song->year, b.song->year)))
            return sign * byText;
        if (const int byTier = compareInts(a.facts->scoring.tier, b.facts->scoring.tier))
            return byTier;
        if (const int byRank = compareInts(a.facts->scoring.rank, b.facts->scoring.rank))
            return byRank;
        return compareInts(a.song->index, b.song->index);
    }
    if (const int byIndex = compareInts(a.song->index, b.song->index))
        return sign * byIndex;
    return sign * signOf(QString::compare(a.song->id, b.song->id));
}

// The fixed order of the hit list, lower tier first. Among flagged hits the tiers are 0 and 2, so
// estrada hits lead the others; when there are no hits to show they are 1 and 3, so estrada songs
// still lead.
int compareHits(const SortEntry &a, const SortEntry &b)
{
    if (const int byTier = compareInts(a.facts->scoring.tier, b.facts->scoring.tier))
        return byTier;
    // The swapped arguments put the newest year first. A song without a year counts as 0 and so
    // comes after the dated songs of its tier.
    if (const int byYear = compareInts(b.facts->scoring.year, a.facts->scoring.year))
        return byYear;
    if (const int byRank = compareInts(a.facts->scoring.rank, b.facts->scoring.rank))
        return byRank;
    if (const int byIndex = compareInts(a.song->index, b.song->index))
        return byIndex;
    return QString::compare(a.song->id, b.song->id);
}

bool matchesSearch(const SongFacts &facts, const QString &needle)
{
    // A needle with a NUL could match across two fields of the joined text.
    return !needle.contains(QChar(0)) && facts.searchText.contains(needle);
}

} // namespace

// Only the code CN leads to the check of each song; with any other code, or none, the list comes
// back as it is.
QList<KazakhSongItem> visibleSongs(const QList<KazakhSongItem> &songs, const std::optional<QString> &countryCode)
{
    if (trimmedOf(countryCode).toUpper() != u"CN"_s)
        return songs;
    QList<KazakhSongItem> visible;
    visible.reserve(songs.size());
    for (const KazakhSongItem &song : songs)
        if (song.shouldAppearForCountry(countryCode))
            visible.append(song);
    return visible;
}

// One matching letter is enough, so a mixed title counts as Cyrillic. The Kazakh letters lie
// outside the range А to я and have to be looked up separately.
bool hasCyrillic(const QString &text)
{
    static const QString kazakhLetters = u"ӘәІіҢңҒғҮүҰұҚқӨөҺһ"_s;
    for (const QChar c : text)
        if ((c >= u'А' && c <= u'я') || kazakhLetters.contains(c))
            return true;
    return false;
}

// Lower is better. A Cyrillic title by a performer written in Latin letters gives 1; the same
// title with a blank performer gives 3, because the script counts only once the performer is
// known.
int estradaHitQualityRank(const KazakhSongItem &song)
{
    const QString performer = song.performer.trimmed();
    const bool known = !performer.isEmpty() && !isUnknownPerformer(performer.toLower());
    const bool titleCyrillic = hasCyrillic(song.title);
    const bool performerCyrillic = hasCyrillic(performer);
    if (known && titleCyrillic && performerCyrillic)
        return 0;
    if (known && (titleCyrillic || performerCyrillic))
        return 1;
    return known ? 2 : 3;
}

SongFacts SongFacts::of(const KazakhSongItem &song)
{
    SongFacts facts;
    facts.title = song.title.toLower();
    facts.performer = song.performer.toLower();
    facts.composer = song.composer.toLower();
    facts.lyricist = song.lyricist.toLower();
    facts.genre = song.genre.toLower();
    facts.style = song.style.toLower();
    facts.era = song.era.toLower();
    facts.mood = song.mood.toLower();
    facts.id = song.id.toLower();
    facts.lyrics = song.lyrics.value_or(QString()).toLower();
    facts.code = song.categoryCode.toLower();
    facts.folder = song.categoryFolder.toLower();
    facts.year = song.year.trimmed();
    facts.key = song.key();
    const QChar apart(0);
    // Era, mood, year and the category's code and folder stay out of this text, so a search does
    // not reach them; each is matched by a filter of its own.
    facts.searchText = facts.title + apart + facts.performer + apart + facts.composer + apart + facts.lyricist + apart
        + facts.genre + apart + facts.style + apart + facts.id + apart + facts.lyrics;
    facts.hit = song.isHitSong();
    facts.restricted = song.isRestrictedInChina;
    const bool estrada = song.isEstrada();
    // 0 is an estrada hit, 1 other estrada, 2 a hit that is not estrada, 3 the rest. The sort
    // relies on lower being better.
    const int tier = estrada && facts.hit ? 0 : (estrada ? 1 : (facts.hit ? 2 : 3));
    facts.scoring = songScorer::ScoringFacts::of(song, song.parsedNumericYear().value_or(0), tier);
    return facts;
}

// Keeps facts[i] describing songs[i]: the facts are appended in list order, and the list is moved
// into the index only after the loop has finished reading it.
SongIndex SongIndex::build(QList<KazakhSongItem> songs)
{
    SongIndex index;
    index.facts.reserve(size_t(songs.size()));
    // Many songs share a genre, a style or a derived label: one copy of each text serves them all.
    QSet<QString> shared;
    // QString copies share their buffer, so assigning the equal text found in the set lets go of
    // the duplicate's own memory.
    const auto intern = [&](QString &text) {
        const auto found = shared.constFind(text);
        if (found != shared.constEnd())
            text = *found;
        else
            shared.insert(text);
    };
    for (const KazakhSongItem &song : songs) {
        SongFacts facts = SongFacts::of(song);
        for (QString *text : {&facts.genre, &facts.style, &facts.era, &facts.mood, &facts.code, &facts.folder,
                 &facts.year, &facts.performer, &facts.composer})
            intern(*text);
        for (QString &key : facts.scoring.keys)
            intern(key); // the hashes stay valid: an interned copy holds the same text
        index.facts.push_back(std::move(facts));
    }
    index.songs = std::move(songs);
    return index;
}

bool isChina(const std::optional<QString> &countryCode)
{
    return trimmedOf(countryCode).toUpper() == u"CN"_s;
}

// Builds an index for this one call and applies no country rule. For repeated questions about the
// same list, the overload that takes a ready index avoids that work.
PagedKazakhSongsResult applyLocalFilterAndPaginate(const QList<KazakhSongItem> &songs, const KazakhSongsFilter &filter)
{
    return applyLocalFilterAndPaginate(SongIndex::build(songs), filter, std::nullopt);
}

// Works in a fixed order: candidates by country and category, the other filters, the sort, then
// the page. The totals therefore count what passed the filters, not the whole catalogue.
PagedKazakhSongsResult applyLocalFilterAndPaginate(
    const SongIndex &index, const KazakhSongsFilter &filter, const std::optional<QString> &countryCode)
{
    const bool china = isChina(countryCode);
    const QString category = trimmedOf(filter.category);
    const bool isHit = category.toUpper() == u"HIT"_s;
    const QString lowerCategory = category.toLower();
    std::vector<SortEntry> entries;
    // The country is applied here and not when the index is built, so one index can serve
    // different countries.
    const auto visibleAt = [&](size_t i) { return !(china && index.facts[i].restricted); };
    // HIT selects by the hit flag, not by a category code or genre text.
    if (isHit) {
        for (size_t i = 0; i < index.facts.size(); ++i)
            if (visibleAt(i) && index.facts[i].hit)
                entries.push_back({&index.songs[qsizetype(i)], &index.facts[i]});
        // The fallback to all visible songs depends on the hit flag alone. If hits exist but the
        // filters below reject them, the result stays empty.
        if (entries.empty())
            for (size_t i = 0; i < index.facts.size(); ++i)
                if (visibleAt(i))
                    entries.push_back({&index.songs[qsizetype(i)], &index.facts[i]});
    } else {
        for (size_t i = 0; i < index.facts.size(); ++i) {
            const SongFacts &facts = index.facts[i];
            // The code has to match whole, while the genre and the folder may match in part. An
            // empty category lets each visible song through.
            if (visibleAt(i)
                && (lowerCategory.isEmpty() || facts.code == lowerCategory || facts.genre.contains(lowerCategory)
                    || facts.folder.contains(lowerCategory)))
                entries.push_back({&index.songs[qsizetype(i)], &facts});
        }
    }

    const QString genre = trimmedOf(filter.genre).toLower();
    const QString performer = trimmedOf(filter.performer).toLower();
    const QString style = trimmedOf(filter.style).toLower();
    const QString era = trimmedOf(filter.era).toLower();
    // The year is compared whole, unlike the filters matched in part: asking for 2020 does not
    // find a song whose year text is 2020-2021.
    const QString year = trimmedOf(filter.year);
    const QString mood = trimmedOf(filter.mood).toLower();
    const QString search = trimmedOf(filter.search).toLower();
    // The filters add up: a song has to pass each one that is not blank.
    std::erase_if(entries, [&](const SortEntry &entry) {
        const SongFacts &facts = *entry.facts;
        return (!genre.isEmpty() && !facts.genre.contains(genre))
            || (!performer.isEmpty() && !facts.performer.contains(performer))
            || (!style.isEmpty() && !facts.style.contains(style)) || (!era.isEmpty() && !facts.era.contains(era))
            || (!year.isEmpty() && facts.year != year) || (!mood.isEmpty() && !facts.mood.contains(mood))
            || (!search.isEmpty() && !matchesSearch(facts, search));
    });

    QString key = filter.sortBy.toLower();
    bool descending = filter.sortOrder.toLower() == u"desc"_s;
    if (isHit && key == u"index"_s && filter.sortOrder.toLower() == u"asc"_s) {
        key = u"year"_s;
        descending = true;
    }
    // Under HIT, sorting by index in either direction and by year descending all give the fixed
    // hit order. Year ascending and the other keys go through compareByKey.
    const bool hitOrder = isHit && (key == u"index"_s || (key == u"year"_s && descending));

    PagedKazakhSongsResult result;
    const qint64 total = qint64(entries.size());
    result.totalCount = total;
    // Rounds up, so one song beyond a full page adds a page. An empty result still has one page,
    // which also keeps the clamp below valid: its upper bound must not be less than 1.
    result.totalPages = total == 0 ? 1 : (total + KazakhSongsFilter::kPageSize - 1) / KazakhSongsFilter::kPageSize;
    result.page = std::clamp<qint64>(filter.page, 1, result.totalPages);
    // As the page is clamped, the start lies within the entries: asking for page 9 of 3 gives the
    // third. With no entries, start and end are both 0 and the loop does not run.
    const qint64 start = (result.page - 1) * KazakhSongsFilter::kPageSize;
    const qint64 end = std::min(total, start + KazakhSongsFilter::kPageSize);
    // Strictly less than 0, so equal entries come before neither each other nor themselves, as the
    // sort requires.
    const auto before = [&](const SortEntry &a, const SortEntry &b) {
        return (hitOrder ? compareHits(a, b) : compareByKey(a, b, key, descending)) < 0;
    };
    // Only the asked page needs its order; a stable order keeps equal songs as the catalogue lists them.
    std::stable_sort(entries.begin(), entries.end(), before);
    for (qint64 i = start; i < end; ++i)
        result.items.append(*entries[size_t(i)].song);
    return result;
}

// The order of these labels is the order of the facets. A label has to equal the songs' trimmed
// text exactly, or that text is ranked among the rest by its count.
const QStringList &preferredMoods()
{
    static const QStringList list {u"Лирикалық / Махаббат сарыны"_s, u"Қоңыр сарын / Халықтық әуен"_s,
        u"Көңілді / Ырғақты (Би сарыны)"_s, u"Сағыныш / Мұңды сарын"_s,
        u"Философиялық / Тағылымдық (Терме сарыны)"_s, u"Рухты / Патриоттық (Ерлік сарыны)"_s,
        u"Мейірімді / Отбасылық (Ана-Әке-Бесік)"_s};
    return list;
}

const QStringList &preferredStyles()
{
    static const QStringList list {u"Домбыра / Жеке аспаптық"_s, u"Домбырамен дәстүрлі вокал"_s,
        u"Ретро-классикалық / Академиялық"_s, u"Эстрадалық-заманауи"_s, u"Лирикалық-акустикалық (Баллада)"_s,
        u"Халықтық-фольклорлық (Жыршылық)"_s, u"Би / Той ырғағы"_s, u"Аспаптық-оркестрлік"_s,
        u"Урбан / Заманауи бит"_s, u"Деректі-тарихи дауыс жазбасы"_s};
    return list;
}

// Listed from the newest period back, so these facets run by time and not by count.
const QStringList &preferredEras()
{
    static const QStringList list {u"2020–2026 (Жаңа толқын)"_s, u"2010–2019 (Хит онжылдық)"_s,
        u"1990–2009 (Тәуелсіздік эстрадасы)"_s, u"1970–1989 (Кеңестік ретро)"_s,
        u"1930–1969 (Алтын қор классикасы)"_s};
    return list;
}

const QStringList &preferredGenres()
{
    static const QStringList list {u"Қазақ эстрадасы / Поп"_s, u"Күй / Аспаптық музыка"_s,
        u"Ретро әндер (Алтын қор)"_s, u"Жыр-терме / Толғау"_s, u"Дәстүрлі ән / Халық әні"_s,
        u"Батырлар жыры / Дастан"_s, u"Тарихи мұрағат / Дәуір үні"_s, u"Салт-дәстүр / Той әндері"_s,
        u"Бесік жыры / Балалар әні"_s, u"Рэп / Хип-хоп / R&B"_s, u"Саундтрек / Кино әні"_s};
    return list;
}

// While counting, positions maps each value to its place in counted, so that list may be reordered
// only after the loop. The values " Поп", "Поп" and "" give one option with count 2.
QList<KazakhSongsFacetOption> buildFacetCounts(const QStringList &values, const QStringList &preferred)
{
    QList<KazakhSongsFacetOption> counted;
    QHash<QString, qsizetype> positions;
    for (const QString &raw : values) {
        const QString value = raw.trimmed();
        if (value.isEmpty())
            continue;
        const auto found = positions.constFind(value);
        if (found != positions.constEnd()) {
            ++counted[*found].count;
            continue;
        }
        positions.insert(value, counted.size());
        counted.append({value, value, 1});
    }
    if (counted.isEmpty()) {
        QList<KazakhSongsFacetOption> labels;
        for (const QString &label : preferred)
            labels.append({label, label, 0});
        return labels;
    }
    // Values outside the preferred list share the position one past its end, which places them
    // after the preferred ones.
    const auto preferredPosition = [&](const KazakhSongsFacetOption &option) {
        const qsizetype at = preferred.indexOf(option.value);
        return at < 0 ? preferred.size() : at;
    };
    std::stable_sort(counted.begin(), counted.end(), [&](const auto &a, const auto &b) {
        const qsizetype pa = preferredPosition(a);
        const qsizetype pb = preferredPosition(b);
        if (pa != pb)
            return pa < pb;
        // The count decides only among the values outside the list; equal counts keep the order of
        // first appearance. With A, B preferred and counts B 5, A 1, X 2, Y 7, the order is A, B,
        // Y, X.
        return pa == preferred.size() && a.count > b.count;
    });
    return counted;
}

QList<KazakhSongsFacetOption> yearFacets(const QList<KazakhSongItem> &songs)
{
    QStringList years;
    for (const KazakhSongItem &song : songs)
        years.append(song.year);
    // With no preferred labels to fall back on, a list of blank years stays empty.
    QList<KazakhSongsFacetOption> options = buildFacetCounts(years, {});
    // Only the label gets the suffix. The value stays the bare year, the form the year filter
    // compares with.
    for (KazakhSongsFacetOption &option : options)
        option.label = option.value + u" ж."_s;
    // A text comparison, which for four-digit years is also the order of time: 2021 comes before
    // 1998.
    std::stable_sort(options.begin(), options.end(),
        [](const auto &a, const auto &b) { return QString::compare(a.value, b.value) > 0; });
    return options;
}

// A new Facet needs a case in both switches: the first gathers its values, the second picks its
// labels. Missing from both, it would yield the genre labels with count 0.
QList<KazakhSongsFacetOption> facets(const QList<KazakhSongItem> &songs, Facet facet)
{
    QStringList values;
    values.reserve(songs.size());
    for (const KazakhSongItem &song : songs) {
        switch (facet) {
        case Facet::Mood: values.append(song.mood); break;
        case Facet::Style: values.append(song.style); break;
        case Facet::Era: values.append(song.era); break;
        case Facet::Genre: values.append(song.genre); break;
        }
    }
    switch (facet) {
    case Facet::Mood: return buildFacetCounts(values, preferredMoods());
    case Facet::Style: return buildFacetCounts(values, preferredStyles());
    case Facet::Era: return buildFacetCounts(values, preferredEras());
    case Facet::Genre: break;
    }
    return buildFacetCounts(values, preferredGenres());
}

// Groups by the trimmed performer name in one pass, with positions pointing into groups, and sorts
// only afterwards, because sorting makes those positions wrong.
QList<KazakhArtistSummary> topArtists(const QList<KazakhSongItem> &songs, const std::optional<QString> &categoryCode,
    const std::optional<QString> &search)
{
    const QString code = trimmedOf(categoryCode).toUpper();
    const QString needle = trimmedOf(search).toLower();
    QList<KazakhArtistSummary> groups;
    QHash<QString, qsizetype> positions;
    for (const KazakhSongItem &song : songs) {
        if (!code.isEmpty() && song.categoryCode.toUpper() != code)
            continue;
        const QString name = song.performer.trimmed();
        if (name.isEmpty())
            continue;
        const auto found = positions.constFind(name);
        if (found != positions.constEnd()) {
            if (*found >= 0)
                ++groups[*found].songCount;
            continue;
        }
        const QString lower = name.toLower();
        if (isUnknownPerformer(lower) || (!needle.isEmpty() && !lower.contains(needle))) {
            // -1 remembers a refused name, so its later songs are skipped without repeating the
            // tests.
            positions.insert(name, -1);
            continue;
        }
        positions.insert(name, groups.size());
        groups.append({name, 1});
    }
    std::sort(groups.begin(), groups.end(), [](const KazakhArtistSummary &a, const KazakhArtistSummary &b) {
        if (a.songCount != b.songCount)
            return a.songCount > b.songCount;
        return QString::compare(a.name.toLower(), b.name.toLower()) < 0;
    });
    // Cut after the sort, so that the performers with the fewest songs are the ones dropped.
    if (groups.size() > kMaxArtists)
        groups.resize(kMaxArtists);
    return groups;
}

QList<KazakhSongCategory> recountCategories(
    const QList<KazakhSongCategory> &categories, const QList<KazakhSongItem> &songs)
{
    // Without songs there is nothing to count from, so the given counts stand.
    if (songs.isEmpty())
        return categories;
    QList<KazakhSongCategory> recounted;
    for (const KazakhSongCategory &category : categories) {
        const QString code = category.categoryCode.toUpper();
        qint64 count = 0;
        QString cover;
        for (const KazakhSongItem &song : songs) {
            if (song.categoryCode.toUpper() != code)
                continue;
            ++count;
            // The first cover that is not blank wins; later songs only add to the count.
            if (cover.isEmpty() && !song.coverUrl.trimmed().isEmpty())
                cover = song.coverUrl;
        }
        KazakhSongCategory copy = category;
        // Without this test, a category with no songs in the list would have its given count
        // replaced by 0.
        if (count > 0) {
            copy.tracksCount = count;
            if (!cover.isEmpty())
                copy.coverUrl = cover;
        }
        recounted.append(copy);
    }
    return recounted;
}

} // namespace songQuery
