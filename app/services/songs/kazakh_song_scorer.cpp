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

QString profileKey(const QString &value)
{
    return value.trimmed().toLower();
}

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

double weightOf(const Profile &profile, int attribute, const QString &value)
{
    const QString key = profileKey(value);
    return key.isEmpty() ? 0.0 : profile[size_t(attribute)].value(key, 0.0);
}

bool isKnownName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(u"Белгісіз"_s);
}

struct Scored {
    RecommendedKazakhSongItem item;
    int year;
    int rank;
};

} // namespace

QList<RecommendedKazakhSongItem> rank(const Input &input)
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
    if (!preferred.isEmpty() && preferred.toUpper() != u"HIT"_s)
        positive[Category][preferred.toLower()] += 2.0;
    const bool coldStart = input.recentCompleted.isEmpty() && input.recentSkipped.isEmpty();
    const double anchorDuration = input.anchor ? input.anchor->durationSec : 0.0;

    std::vector<Scored> scored;
    scored.reserve(size_t(input.pool.size()));
    for (const KazakhSongItem &song : input.pool) {
        const auto values = valuesOf(song);
        const auto plus = [&](int a) { return weightOf(positive, a, values[size_t(a)]); };
        const auto minus = [&](int a) { return weightOf(negative, a, values[size_t(a)]); };
        double score = 0;
        QStringList reasons;
        const auto award = [&](double weight, const QString &reason) {
            if (weight <= 0)
                return;
            score += weight;
            if (!reason.isEmpty())
                reasons.append(reason);
        };
        award(plus(SongType) + 0.6 * plus(Category), u"Түрі: "_s + values[SongType]);
        award(plus(Genre), u"Жанры: "_s + song.genre);
        award(plus(Style), u"Стилі: "_s + song.style);
        award(plus(Rhythm), u"Ритмі: "_s + values[Rhythm]);
        award(plus(Mood), u"Сарыны: "_s + song.mood);
        award(plus(Instrument), u"Аспабы: "_s + values[Instrument]);
        award(plus(Accompaniment), u"Сүйемелі: "_s + values[Accompaniment]);
        award(plus(Performer), u"Орындаушы: "_s + song.performer);
        if (isKnownName(song.composer))
            award(plus(Composer), u"Сазгері: "_s + song.composer);
        if (isKnownName(song.lyricist))
            award(plus(Lyricist), {});
        if (plus(Year) > 0)
            award(plus(Year), u"Жылы: "_s + song.year);
        else
            award(plus(Era), u"Дәуірі: "_s + song.era);
        const std::optional<int> year = song.parsedNumericYear();
        if (year && !profileYears.isEmpty()) {
            int nearest = std::abs(*year - profileYears.first());
            for (const int profileYear : profileYears)
                nearest = std::min(nearest, std::abs(*year - profileYear));
            score += nearest <= 3 ? 1.5 : (nearest <= 7 ? 1.0 : (nearest <= 15 ? 0.5 : 0.0));
        }
        award(plus(School), u"Мектебі: "_s + values[School]);
        if (anchorDuration > 0 && song.durationSec > 0) {
            const double gap = std::abs(anchorDuration - song.durationSec);
            score += gap <= 45 ? 0.5 : (gap <= 90 ? 0.25 : 0.0);
        }

        double penalty = minus(Performer) + 0.7 * minus(Composer);
        const std::pair<int, double> conditional[] = {{Style, 0.85}, {Genre, 0.8}, {SongType, 0.8}, {Category, 0.75},
            {Rhythm, 0.85}, {Mood, 0.75}, {Instrument, 0.8}, {Accompaniment, 0.75}, {Era, 0.6}};
        for (const auto &[attribute, factor] : conditional)
            if (plus(attribute) <= 0.1)
                penalty += minus(attribute) * factor;
        score -= penalty;

        if (coldStart) {
            const bool estrada = song.isEstrada();
            const bool hit = song.isHitSong();
            const auto genreReason = [&] {
                const bool named = std::any_of(reasons.cbegin(), reasons.cend(),
                    [](const QString &reason) { return reason.contains(u"Жанры:"_s); });
                if (!named)
                    reasons.append(u"Жанры: Қазақ эстрадасы / Поп"_s);
            };
            if (estrada && hit) {
                genreReason();
                reasons.append(u"Ең жаңа хит ән"_s);
                score += 12;
            } else if (estrada) {
                genreReason();
                score += 8;
            } else if (hit) {
                reasons.append(u"Ең жаңа хит ән"_s);
                score += 3.5;
            } else {
                const QString code = song.categoryCode.toUpper();
                if (code == u"KUI"_s || code == u"RET"_s)
                    score += 0.5;
            }
            if (year && *year >= 2020)
                score += (*year - 2020) * 0.15 + 0.5;
        }
        if (song.hasLyrics)
            score += 0.2;

        Scored entry {{song, QString::number(score, 'f', 3).toDouble(), reasons.mid(0, 4)}, year.value_or(0),
            songQuery::estradaHitQualityRank(song)};
        scored.push_back(std::move(entry));
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) {
        if (a.item.score != b.item.score)
            return a.item.score > b.item.score;
        if (a.year != b.year)
            return a.year > b.year;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.item.song.index < b.item.song.index;
    });
    QList<RecommendedKazakhSongItem> ranked;
    ranked.reserve(qsizetype(scored.size()));
    for (Scored &entry : scored)
        ranked.append(std::move(entry.item));
    return ranked;
}

} // namespace songScorer
