// The classification getters of KazakhSongItem: stored labels first, else rules over the code, style, mood and
// names of the song.
#include "app/models/songs/kazakh_song_item.h"

#include "app/models/songs/song_keyword_tables.h"

#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Matches substrings, not whole words, and is case-sensitive. The needles are lower case except
// for digits, so callers lower-case the text first.
bool containsAny(const QString &text, std::initializer_list<QStringView> needles)
{
    for (const QStringView needle : needles)
        if (text.contains(needle))
            return true;
    return false;
}

// The same test for the keyword tables; since callers pass lower-cased text, an entry with a
// capital letter would never match.
bool containsAnyOf(const QString &text, const QStringList &needles)
{
    for (const QString &needle : needles)
        if (text.contains(needle))
            return true;
    return false;
}

// Compares whole codes, unlike the substring tests above.
bool isOneOf(const QString &code, std::initializer_list<QStringView> codes)
{
    for (const QStringView candidate : codes)
        if (code == candidate)
            return true;
    return false;
}

// "би" as a dance word: an occurrence that begins "бит" (a beat) does not count.
bool mentionsDance(const QString &text)
{
    qsizetype from = 0;
    while ((from = text.indexOf(u"би"_s, from)) >= 0) {
        // The size check comes first because at() needs a valid index when the text ends in "би".
        // In "бит би" the first hit is skipped, the search resumes at index 2, and the hit at
        // index 4 ends the text and counts.
        if (from + 2 >= text.size() || text.at(from + 2) != u'т')
            return true;
        from += 2;
    }
    return false;
}

// Trimmed and upper-cased, so " pop" is treated as POP; the rules below compare against upper-case
// codes.
QString codeOf(const KazakhSongItem &song)
{
    return song.categoryCode.trimmed().toUpper();
}

} // namespace

// Falls through in order: the stored label, the label for the category code, the song's genre,
// then a general label. The result is therefore never empty, which isEstrada can rely on when it
// searches the text.
QString KazakhSongItem::effectiveSongType() const
{
    if (const QString stored = songType.trimmed(); !stored.isEmpty())
        return stored;
    static const QHash<QString, QString> byCode {
        {u"KUI"_s, u"Аспаптық күй"_s},
        {u"RET"_s, u"Ретро классика"_s},
        {u"TER"_s, u"Жыр-терме / Толғау"_s},
        {u"DAS"_s, u"Дәстүрлі халық әні"_s},
        {u"EPO"_s, u"Батырлар жыры / Дастан"_s},
        {u"ARC"_s, u"Тарихи дауыс мұрағаты"_s},
        {u"TOI"_s, u"Салт-дәстүр / Той әні"_s},
        {u"BAL"_s, u"Бесік жыры / Балалар әні"_s},
        {u"POP"_s, u"Эстрадалық вокал"_s},
        {u"RAP"_s, u"Рэп / Хип-хоп / Урбан вокал"_s},
        {u"OST"_s, u"Кино саундтрегі"_s},
    };
    if (const auto found = byCode.constFind(codeOf(*this)); found != byCode.constEnd())
        return *found;
    const QString trimmedGenre = genre.trimmed();
    return trimmedGenre.isEmpty() ? u"Қазақ әні"_s : trimmedGenre;
}

// The first matching rule wins, so the order of the rules is part of the result. A TER song with
// the mood "рухты" is given the march label, because that test stands before the one for TER and
// EPO.
QString KazakhSongItem::effectiveRhythm() const
{
    if (const QString stored = rhythm.trimmed(); !stored.isEmpty())
        return stored;
    const QString code = codeOf(*this);
    const QString lowStyle = style.toLower();
    const QString lowMood = mood.toLower();
    const QString lowTitle = title.toLower();
    // The style goes through mentionsDance so that "урбан бит" does not count as dance and can
    // reach the next rule.
    if (code == u"TOI"_s || mentionsDance(lowStyle) || lowStyle.contains(u"той"_s)
        || containsAny(lowMood, {u"көңілді", u"би"}))
        return u"Би ырғақты / Жылдам"_s;
    if (code == u"RAP"_s || containsAny(lowStyle, {u"урбан", u"бит"}))
        return u"Урбан грув / Речитатив бит"_s;
    if (containsAny(lowMood, {u"рухты", u"ерлік"}) || containsAny(lowTitle, {u"адай", u"сарыарқа"})
        || containsAnyOf(lowTitle, songKeywords::marchNames()))
        return u"Екпінді / Рухты марш"_s;
    if (isOneOf(code, {u"TER", u"EPO"}) || lowStyle.contains(u"жыршылық"_s) || lowMood.contains(u"терме"_s))
        return u"Терме-жыр екпіні / Желдірме"_s;
    if (code == u"BAL"_s || containsAny(lowStyle, {u"баллада", u"лирикалық"})
        || containsAny(lowMood, {u"сағыныш", u"мұңды", u"бесік"}))
        return u"Баяу / Лирикалық-толғау"_s;
    return u"Қоңыр ырғақ / Орташа"_s;
}

QString KazakhSongItem::effectiveInstrument() const
{
    if (const QString stored = instrument.trimmed(); !stored.isEmpty())
        return stored;
    const QString code = codeOf(*this);
    // Joining with spaces keeps the end of one field from forming a word with the start of the
    // next. The genre is not searched.
    const QString words = QStringList {title, performer, composer, style}.join(u' ').toLower();
    if (words.contains(u"қобыз"_s) || containsAnyOf(words, songKeywords::qobyzNames()))
        return u"Қобыз / Қылқобыз"_s;
    if (containsAny(words, {u"сыбызғы", u"сазсырнай"}))
        return u"Сыбызғы / Сазсырнай"_s;
    if (containsAny(words, {u"жетіген", u"шертер"}))
        return u"Жетіген / Шертер"_s;
    if (containsAny(words, {u"оркестр", u"отырар сазы"}))
        return u"Халық аспаптар оркестрі"_s;
    // The code rule stands after the named instruments, so a KUI song whose performer field
    // mentions "қобыз" is given the qobyz label, and the dombyra label is the default for these
    // four codes.
    if (isOneOf(code, {u"KUI", u"TER", u"DAS", u"EPO"}) || words.contains(u"домбыра"_s))
        return u"Домбыра"_s;
    if (code == u"RAP"_s || containsAny(words, {u"урбан", u"бит"}))
        return u"Электронды бит / Драм-машина"_s;
    if (code == u"ARC"_s)
        return u"Табиғи дауыс / Домбыра"_s;
    if (containsAny(words, {u"гитара", u"акустикалық"}))
        return u"Гитара / Акустикалық аспаптар"_s;
    if (code == u"RET"_s || containsAny(words, {u"академиялық", u"фортепиано"}))
        return u"Фортепиано / Пернелі аспаптар"_s;
    return u"Синтезатор және эстрадалық аспаптар"_s;
}

QString KazakhSongItem::effectiveAccompaniment() const
{
    if (const QString stored = accompaniment.trimmed(); !stored.isEmpty())
        return stored;
    const QString code = codeOf(*this);
    const QString lowStyle = style.toLower();
    // A KUI piece counts as solo unless its style names an orchestra; the word in its title or
    // performer is not enough, as this test runs before the instrument is consulted.
    if (code == u"KUI"_s && !lowStyle.contains(u"оркестр"_s))
        return u"Жеке аспаптық (Соло)"_s;
    // effectiveInstrument may return a stored label or one derived from title, performer, composer
    // and style, so an orchestra named in any of these counts here. KUI songs that get this far
    // have the word in their style and always return here, which is why the next rule leaves KUI
    // out.
    if (effectiveInstrument().contains(u"оркестр"_s) || lowStyle.contains(u"оркестр"_s))
        return u"Халық аспаптар оркестрі / Фольклорлық ансамбль"_s;
    if (isOneOf(code, {u"DAS", u"TER", u"EPO"}) || lowStyle.contains(u"домбырамен"_s))
        return u"Домбыра сүйемелімен (Дәстүрлі)"_s;
    if (code == u"ARC"_s || lowStyle.contains(u"деректі"_s))
        return u"Тарихи-деректі жазба / Табиғи дауыс"_s;
    if (code == u"RET"_s || lowStyle.contains(u"ретро"_s))
        return u"Эстрадалық-симфониялық / Ретро оркестр"_s;
    if (code == u"RAP"_s || containsAny(lowStyle, {u"урбан", u"бит"}))
        return u"Заманауи электронды / Бит сүйемелі"_s;
    if (containsAny(lowStyle, {u"акустикалық", u"баллада"}))
        return u"Акустикалық / Камералық сүйемел"_s;
    return u"Эстрадалық-заманауи аранжировка"_s;
}

QString KazakhSongItem::effectiveTraditionalSchool() const
{
    if (const QString stored = traditionalSchool.trimmed(); !stored.isEmpty())
        return stored;
    // Schools are looked up for these four codes alone; for others the result is empty unless a
    // label is stored. Callers must accept an empty string.
    if (!isOneOf(codeOf(*this), {u"KUI", u"DAS", u"TER", u"EPO"}))
        return {};
    const QString words = QStringList {title, performer, composer}.join(u' ').toLower();
    // The first group with a matching keyword wins, so the order of the groups matters when names
    // from two schools occur in one song.
    for (const songKeywords::SchoolGroup &group : songKeywords::traditionalSchools())
        if (containsAnyOf(words, group.keywords))
            return group.school;
    return {};
}

// The last test also sees a stored song type, so a song with another code can still qualify
// through its label.
bool KazakhSongItem::isEstrada() const
{
    return codeOf(*this) == u"POP"_s || containsAny(genre.toLower(), {u"эстрада", u"поп"})
        || style.toLower().contains(u"эстрада"_s) || effectiveSongType().toLower().contains(u"эстрада"_s);
}

bool KazakhSongItem::isHitSong() const
{
    // An unknown year becomes 0 and fails both limits below, leaving the decision to the text
    // marks.
    const int numericYear = parsedNumericYear().value_or(0);
    const QString lowEra = era.toLower();
    const QString lowTitle = title.toLower();
    const bool marked = containsAny(lowEra, {u"2020", u"хит"}) || lowTitle.contains(u"хит"_s);
    // Estrada and RAP songs count from 2015, others from 2020: a POP song of 2017 is a hit, a KUI
    // piece of 2017 is one only if its era, title or genre says so. The genre is checked for the
    // second group alone.
    if (isEstrada() || codeOf(*this) == u"RAP"_s)
        return numericYear >= 2015 || marked;
    return numericYear >= 2020 || marked || genre.toLower().contains(u"хит"_s);
}

// Estrada weighs more than being a hit: an estrada song that is no hit gets 1, while a hit outside
// estrada, such as a recent RAP song with no estrada wording, gets 2. Everything else gets 3.
int KazakhSongItem::guestRecommendationPriorityTier() const
{
    const bool estrada = isEstrada();
    const bool hit = isHitSong();
    if (estrada && hit)
        return 0;
    if (estrada)
        return 1;
    return hit ? 2 : 3;
}
