/*
 * Ranks a pool of songs by how closely they resemble recently completed songs and how little they
 * resemble recently skipped ones. The recent songs are folded into two weighted profiles, which
 * are flattened into hash tables and read by a scorer for each pool song through its precomputed
 * facts. A first pass scores the whole pool without text; after the sort, a second pass over the
 * kept songs gathers the reasons shown with them. With no recent songs at all, fixed bonuses for
 * tier and release year take the place of the profiles.
 */
#include "app/services/songs/kazakh_song_scorer.h"

#include "app/services/songs/kazakh_songs_local_query.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace songScorer {
namespace {

// The enumerators index valuesOf(), kWeights, the profiles and the keys and hashes in
// ScoringFacts, so a new or moved attribute must take the same position in each of them.
enum Attribute {
    SongType,
    Category,
    Genre,
    Style,
    Rhythm,
    Mood,
    Instrument,
    Accompaniment,
    Performer,
    Composer,
    Lyricist,
    Era,
    Year,
    School,
    kAttributeCount
};

struct Weights {
    double positive;
    double negative; // 0: the attribute has no negative profile
};

// Guards the array sizes shared with the header; it compares counts, so a changed order would
// still compile.
static_assert(kAttributeCount == ScoringFacts::kAttributeCount);

// Rows follow the Attribute order. The first completed song adds 3.2 to its song type; the second,
// at factor 1 / 1.35, adds about 2.37.
constexpr std::array<Weights, kAttributeCount> kWeights {{
    {3.2, 1.8}, // song type
    {2.8, 1.6}, // category
    {2.6, 1.8}, // genre
    {2.5, 2.0}, // style
    {2.3, 1.7}, // rhythm
    {2.0, 1.3}, // mood
    {2.2, 1.5}, // instrument
    {2.0, 1.4}, // accompaniment
    {2.8, 2.6}, // performer
    {2.1, 1.6}, // composer
    {1.4, 0.0}, // lyricist
    {1.6, 1.0}, // era
    {1.8, 0.0}, // year
    {1.9, 0.0}, // traditional school
}};

// The song's value of each attribute as stored or derived.
std::array<QString, kAttributeCount> valuesOf(const KazakhSongItem &song)
{
    return {song.effectiveSongType(), song.categoryCode, song.genre, song.style, song.effectiveRhythm(), song.mood,
        song.effectiveInstrument(), song.effectiveAccompaniment(), song.performer, song.composer, song.lyricist,
        song.era, song.year, song.effectiveTraditionalSchool()};
}

using Profile = std::array<QHash<QString, double>, kAttributeCount>;

// A profile as the scoring reads it: per attribute a small open-addressed table found by the hash each song's
// value keeps, so that scoring a song hashes no text.
struct ProfileEntry {
    size_t hash = 0;
    QString key;
    double weight = 0;
};

struct ProfileSlots {
    std::vector<ProfileEntry> entries; // a power of two, at most half full; empty keys mark free slots
    size_t mask = 0;
};
using ProfileTable = std::array<ProfileSlots, kAttributeCount>;

// Flattens each attribute's hash into a table at least twice its key count: 5 keys need 10 slots
// and get 16. The spare slots guarantee that a probe for an absent key ends, and an attribute
// without keys still gets 8 free slots, so lookUp() needs no special case.
ProfileTable tableOf(const Profile &profile)
{
    ProfileTable table;
    for (size_t a = 0; a < profile.size(); ++a) {
        size_t size = 8;
        while (size < size_t(profile[a].size()) * 2)
            size *= 2;
        table[a].entries.resize(size);
        table[a].mask = size - 1;
        for (auto it = profile[a].cbegin(); it != profile[a].cend(); ++it) {
            const size_t hash = qHash(it.key());
            // Masking works as a modulo because the size is a power of two; a collision moves on
            // to the next slot and wraps at the end.
            size_t at = hash & table[a].mask;
            while (!table[a].entries[at].key.isEmpty())
                at = (at + 1) & table[a].mask;
            table[a].entries[at] = {hash, it.key(), it.value()};
        }
    }
    return table;
}

// Returns the profile weight of the song's value, or 0 when the profile lacks it. An empty key
// must return early, because empty keys mark free slots. The stored hash must come from the same
// qHash call on the same normalised key as in tableOf(), or the probe starts in the wrong place.
double lookUp(const ProfileTable &table, const ScoringFacts &facts, int attribute)
{
    const QString &key = facts.keys[size_t(attribute)];
    if (key.isEmpty())
        return 0.0;
    const ProfileSlots &attributeSlots = table[size_t(attribute)];
    const size_t hash = facts.hashes[size_t(attribute)];
    for (size_t at = hash & attributeSlots.mask;; at = (at + 1) & attributeSlots.mask) {
        const ProfileEntry &entry = attributeSlots.entries[at];
        if (entry.key.isEmpty())
            return 0.0;
        if (entry.hash == hash && entry.key == key)
            return entry.weight;
    }
}

// Profiles and song facts both pass through this, so values differing in case or outer spaces
// count as the same.
QString profileKey(const QString &value)
{
    return value.trimmed().toLower();
}

// Adds the song's weights, scaled by its recency factor, to whatever its values have already
// gathered, so a value repeated across songs grows stronger. Blank values and attributes with
// weight 0 leave no entry.
void addToProfile(Profile &profile, const KazakhSongItem &song, double factor, bool negative)
{
    const auto values = valuesOf(song);
    for (int a = 0; a < kAttributeCount; ++a) {
        const double weight = negative ? kWeights[size_t(a)].negative : kWeights[size_t(a)].positive;
        const QString key = profileKey(values[size_t(a)]);
        if (weight > 0 && !key.isEmpty())
            profile[size_t(a)][key] += weight * factor;
    }
}

bool isKnownName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(u"Белгісіз"_s);
}

// The score written with three decimals and read back. Formatting every score costs more than scoring it, so the
// text is made only near a half, where scaling by 1000 could round the other way.
double roundedToThousandths(double value)
{
    // For example, 1.0005 scales to about 1000.5 and takes the text route, while 1.0004 is rounded
    // directly to 1.0.
    const double scaled = value * 1000.0;
    const double fraction = std::abs(scaled - std::trunc(scaled));
    if (std::abs(fraction - 0.5) < 1e-6 || !std::isfinite(scaled))
        return QString::number(value, 'f', 3).toDouble();
    return std::round(scaled) / 1000.0;
}

// Holds the pool position instead of a song copy, along with the values the tie-breaks need, so
// sorting moves small records.
struct Scored {
    qsizetype at;
    double score;
    int year;
    int rank;
};

// Everything the profiles give a pool song; reasons only when asked for (the kept songs).
struct Scorer {
    // The profile members are references, so the tables and the year list must outlive the scorer.
    const ProfileTable &positive;
    const ProfileTable &negative;
    const QList<int> &profileYears;
    bool coldStart;
    double anchorDuration;

    // Reasons add text but don't touch the total, so both passes give a song the same score.
    double score(const KazakhSongItem &song, const ScoringFacts &facts, QStringList *reasons) const
    {
        const auto plus = [&](int a) { return lookUp(positive, facts, a); };
        const auto minus = [&](int a) { return lookUp(negative, facts, a); };
        // Filled on the first reason that needs a value; a pass without reasons derives no
        // strings.
        std::optional<std::array<QString, kAttributeCount>> values;
        const auto valueOf = [&](int a) -> const QString & {
            if (!values)
                values = valuesOf(song);
            return (*values)[size_t(a)];
        };
        double total = 0;
        const auto award = [&](double weight, int attribute, const QString &label) {
            if (weight <= 0)
                return;
            total += weight;
            if (reasons && !label.isEmpty())
                reasons->append(label + valueOf(attribute));
        };
        // Category has no reason of its own and is credited under song type. After one completed
        // song that matches in both, this gives 3.2 + 0.6 * 2.8 = 4.88.
        award(plus(SongType) + 0.6 * plus(Category), SongType, u"Түрі: "_s);
        award(plus(Genre), Genre, u"Жанры: "_s);
        award(plus(Style), Style, u"Стилі: "_s);
        award(plus(Rhythm), Rhythm, u"Ритмі: "_s);
        award(plus(Mood), Mood, u"Сарыны: "_s);
        award(plus(Instrument), Instrument, u"Аспабы: "_s);
        award(plus(Accompaniment), Accompaniment, u"Сүйемелі: "_s);
        award(plus(Performer), Performer, u"Орындаушы: "_s);
        if (isKnownName(song.composer))
            award(plus(Composer), Composer, u"Сазгері: "_s);
        if (isKnownName(song.lyricist))
            award(plus(Lyricist), Lyricist, {});
        // An exact year match replaces the era award, so the two don't add up.
        if (plus(Year) > 0)
            award(plus(Year), Year, u"Жылы: "_s);
        else
            award(plus(Era), Era, u"Дәуірі: "_s);
        // Year 0 means no year is known. With profile years 2010 and 2018, a song from 2013 is 3
        // years from the nearest and gains 1.5, on top of any exact-year award.
        if (facts.year != 0 && !profileYears.isEmpty()) {
            int nearest = std::abs(facts.year - profileYears.first());
            for (const int profileYear : profileYears)
                nearest = std::min(nearest, std::abs(facts.year - profileYear));
            total += nearest <= 3 ? 1.5 : (nearest <= 7 ? 1.0 : (nearest <= 15 ? 0.5 : 0.0));
        }
        award(plus(School), School, u"Мектебі: "_s);
        // A duration of 0 on either side means there is nothing to compare. An anchor of 200
        // seconds and a song of 240 differ by 40, which adds 0.5.
        if (anchorDuration > 0 && song.durationSec > 0) {
            const double gap = std::abs(anchorDuration - song.durationSec);
            total += gap <= 45 ? 0.5 : (gap <= 90 ? 0.25 : 0.0);
        }

        // Performer and composer penalties apply even where the completed songs share them; the
        // attributes below are penalised only when the positive profile barely holds them. A style
        // seen in the first skipped song and in no completed one costs 2.0 * 0.85 = 1.7.
        double penalty = minus(Performer) + 0.7 * minus(Composer);
        static constexpr std::pair<int, double> conditional[] = {{Style, 0.85}, {Genre, 0.8}, {SongType, 0.8},
            {Category, 0.75}, {Rhythm, 0.85}, {Mood, 0.75}, {Instrument, 0.8}, {Accompaniment, 0.75}, {Era, 0.6}};
        for (const auto &[attribute, factor] : conditional)
            if (plus(attribute) <= 0.1)
                penalty += minus(attribute) * factor;
        total -= penalty;

        if (coldStart) {
            // Tier 0 counts as both estrada and hit, 1 as estrada alone, 2 as hit alone, and
            // higher tiers as neither.
            const bool estrada = facts.tier <= 1;
            const bool hit = facts.tier == 0 || facts.tier == 2;
            const auto genreReason = [&] {
                if (reasons
                    && std::none_of(reasons->cbegin(), reasons->cend(),
                        [](const QString &reason) { return reason.contains(u"Жанры:"_s); }))
                    reasons->append(u"Жанры: Қазақ эстрадасы / Поп"_s);
            };
            if (estrada && hit) {
                genreReason();
                if (reasons)
                    reasons->append(u"Ең жаңа хит ән"_s);
                total += 12;
            } else if (estrada) {
                genreReason();
                total += 8;
            } else if (hit) {
                if (reasons)
                    reasons->append(u"Ең жаңа хит ән"_s);
                total += 3.5;
            } else {
                const QString code = song.categoryCode.toUpper();
                if (code == u"KUI"_s || code == u"RET"_s)
                    total += 0.5;
            }
            // A song from 2020 gains 0.5 and one from 2024 gains 4 * 0.15 + 0.5 = 1.1; earlier or
            // unknown years gain nothing.
            if (facts.year >= 2020)
                total += (facts.year - 2020) * 0.15 + 0.5;
        }
        if (song.hasLyrics)
            total += 0.2;
        // Rounding lets scores that differ by tiny fractions tie, leaving the choice to year and
        // the later tie-breaks.
        return roundedToThousandths(total);
    }
};

} // namespace

ScoringFacts ScoringFacts::of(const KazakhSongItem &song)
{
    return of(song, song.parsedNumericYear().value_or(0), song.guestRecommendationPriorityTier());
}

// Takes year and tier from the caller; year must be 0 when unknown, as the scorer tests for that.
ScoringFacts ScoringFacts::of(const KazakhSongItem &song, int year, int tier)
{
    ScoringFacts facts;
    const auto values = valuesOf(song);
    for (size_t a = 0; a < values.size(); ++a) {
        facts.keys[a] = profileKey(values[a]);
        facts.hashes[a] = qHash(facts.keys[a]);
    }
    facts.year = year;
    facts.tier = tier;
    facts.rank = songQuery::estradaHitQualityRank(song);
    return facts;
}

// Position 0 in each recent list weighs most: completed songs count 1, 0.74, 0.59 and so on,
// skipped ones 1, 0.77, 0.63.
QList<RecommendedKazakhSongItem> rank(const Input &input, int limit)
{
    Profile positive;
    Profile negative;
    QList<int> profileYears;
    for (qsizetype i = 0; i < input.recentCompleted.size(); ++i) {
        addToProfile(positive, input.recentCompleted[i], 1.0 / (1.0 + 0.35 * double(i)), false);
        if (const std::optional<int> year = input.recentCompleted[i].parsedNumericYear())
            profileYears.append(*year);
    }
    for (qsizetype i = 0; i < input.recentSkipped.size(); ++i)
        addToProfile(negative, input.recentSkipped[i], 1.0 / (1.0 + 0.3 * double(i)), true);
    const QString preferred = input.preferredCategory.value_or(QString()).trimmed();
    // Lowercased to match profileKey(). The 2.0 reaches a matching song as 0.6 * 2.0 = 1.2 and
    // also lifts the category above the 0.1 limit, which spares it the category penalty. "HIT" in
    // any case adds nothing here.
    if (!preferred.isEmpty() && preferred.toUpper() != u"HIT"_s)
        positive[Category][preferred.toLower()] += 2.0;
    const ProfileTable positiveTable = tableOf(positive);
    const ProfileTable negativeTable = tableOf(negative);
    // A preferred category alone still leaves this a cold start, since only the two recent lists
    // are tested.
    const Scorer scorer {positiveTable, negativeTable, profileYears,
        input.recentCompleted.isEmpty() && input.recentSkipped.isEmpty(),
        input.anchor ? input.anchor->durationSec : 0.0};

    // Given facts are matched to songs by position, so they must be in pool order; if the counts
    // differ, they are ignored and computed afresh.
    const bool factsGiven = input.poolFacts.size() == size_t(input.pool.size());
    std::vector<ScoringFacts> computed;
    if (!factsGiven) {
        computed.reserve(size_t(input.pool.size()));
        for (const KazakhSongItem &song : input.pool)
            computed.push_back(ScoringFacts::of(song));
    }
    const std::vector<ScoringFacts> &facts = factsGiven ? input.poolFacts : computed;

    std::vector<Scored> scored;
    scored.reserve(size_t(input.pool.size()));
    for (qsizetype i = 0; i < input.pool.size(); ++i) {
        const ScoringFacts &songFacts = facts[size_t(i)];
        scored.push_back({i, scorer.score(input.pool[i], songFacts, nullptr), songFacts.year, songFacts.rank});
    }
    const auto better = [&](const Scored &a, const Scored &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.year != b.year)
            return a.year > b.year;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (input.pool[a.at].index != input.pool[b.at].index)
            return input.pool[a.at].index < input.pool[b.at].index;
        return a.at < b.at; // pool order last, so the answer never depends on the sort
    };
    // A negative limit keeps nothing, and one larger than the pool keeps every song.
    const size_t kept = std::min(scored.size(), size_t(std::max(limit, 0)));
    // Only the first kept entries end up in order, which is all the loop below reads.
    std::partial_sort(scored.begin(), scored.begin() + qsizetype(kept), scored.end(), better);
    QList<RecommendedKazakhSongItem> ranked;
    for (size_t i = 0; i < kept; ++i) {
        const KazakhSongItem &song = input.pool[scored[i].at];
        QStringList reasons;
        scorer.score(song, facts[size_t(scored[i].at)], &reasons);
        // Keeps the first four reasons in the order the scorer awards them, not by weight.
        ranked.append({song, scored[i].score, reasons.mid(0, 4)});
    }
    return ranked;
}

} // namespace songScorer
