/*
 * Rewrites abbreviations as words a speech engine can pronounce, in two passes. The first replaces
 * those in a fixed table; the second spells out other short runs of capitals that cannot be read
 * as a word. Both carry over a case ending attached to the abbreviation.
 */
#include "app/services/read_aloud/zelmora_tts_abbreviations.h"

#include "app/utils/text/ecma_regex.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>

namespace {

// A macro, so that it joins the neighbouring literals of the patterns. The lookarounds use it
// because an ECMAScript word boundary knows only ASCII letters.
#define LETTER u"A-Za-zА-Яа-яЁёӘәІіҢңҒғҮүҰұҚқӨөҺһ"
// The dash lies outside the captured group and so disappears: "ҚР-да" becomes "Қазақстан
// Республикасыда".
#define CASE_ENDING u"(?:[-‐‑‒–—]?([а-яёәіңғүұқөһ]{1,7}))?"

struct Known {
    QStringView key;
    QStringView words;
};

// The size must match the rows. A larger one would leave an empty key, which would enter the
// pattern as an empty alternative.
constexpr std::array<Known, 49> kKnown = {{
    {u"ДНҚ", u"дэ эн қы"},
    {u"РНҚ", u"эр эн қы"},
    {u"иРНҚ", u"и эр эн қы"},
    {u"тРНҚ", u"тэ эр эн қы"},
    {u"рРНҚ", u"эр эр эн қы"},
    {u"АТФ", u"а тэ эф"},
    {u"АДФ", u"а дэ эф"},
    {u"АМФ", u"а эм эф"},
    {u"НАДФ", u"эн а дэ эф"},
    {u"НАД", u"эн а дэ"},
    {u"ЭПТ", u"э пэ тэ"},
    {u"ЭПС", u"э пэ эс"},
    {u"ОЖЖ", u"орталық жүйке жүйесі"},
    {u"ЖИТС", u"житс"},
    {u"АИТВ", u"а и тэ вэ"},
    {u"ЭҚК", u"э қы кэ"},
    {u"ПӘК", u"пэ ә кэ"},
    {u"ЭЕМ", u"э е эм"},
    {u"ДДҰ", u"Дүниежүзілік денсаулық сақтау ұйымы"},
    {u"АЭС", u"а э эс"},
    {u"ЖЭС", u"жэ э эс"},
    {u"ГЭС", u"гэс"},
    {u"СЭС", u"сэ э эс"},
    {u"ҰБТ", u"ұ бэ тэ"},
    {u"ЕНТ", u"е эн тэ"},
    {u"ЖОО", u"жоғары оқу орны"},
    {u"НЗМ", u"эн зэ эм"},
    {u"ҚазҰУ", u"қаз ұ у"},
    {u"ҚазҰПУ", u"қаз ұ пэ у"},
    {u"ЕҰУ", u"е ұ у"},
    {u"ҰҒА", u"ұ ғы а"},
    {u"ҒЗИ", u"ғы зэ и"},
    {u"ҰҚТ", u"ұ қы тэ"},
    {u"БЖБ", u"бэ жэ бэ"},
    {u"ТЖБ", u"тэ жэ бэ"},
    {u"ҚР", u"Қазақстан Республикасы"},
    {u"РФ", u"Ресей Федерациясы"},
    {u"АҚШ", u"а қы шы"},
    {u"ҚХР", u"қы ха эр"},
    {u"БҰҰ", u"Біріккен Ұлттар Ұйымы"},
    {u"ТМД", u"тэ мэ дэ"},
    {u"КСРО", u"кэ сэ эр о"},
    {u"ЕО", u"Еуропа одағы"},
    {u"ЖШС", u"жэ ша эс"},
    {u"ІІМ", u"і і эм"},
    {u"ҰҚК", u"ұ қы кэ"},
    {u"ҚТЖ", u"қы тэ жэ"},
    {u"ЮНЕСКО", u"юнеско"},
    {u"НАСА", u"наса"},
}};

const QHash<QString, QString> &knownWords()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const Known &k : kKnown)
            t.insert(k.key.toString(), k.words.toString());
        return t;
    }();
    return table;
}

// Matching is case-sensitive and the alternatives are the table's own keys, so each match has an
// entry in knownWords.
const EcmaRegex &knownRe()
{
    static const EcmaRegex re = [] {
        QStringList keys;
        for (const Known &k : kKnown)
            keys << k.key.toString(); // letters only: nothing to escape
        // Longest first, so ҚазҰПУ wins over ҚазҰУ-like prefixes and ИРНҚ over РНҚ.
        std::stable_sort(
            keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        const QString pattern = QStringView(u"(?<![" LETTER "])(").toString() + keys.join(u'|')
            + QString::fromUtf16(u")" CASE_ENDING "(?![" LETTER "])");
        return EcmaRegex(pattern, u"g");
    }();
    return re;
}

bool isUpperLetter(char16_t c)
{
    // Ё and the Kazakh letters lie outside the range А to Я and are listed singly. Latin letters
    // count as neither upper nor lower.
    return (c >= u'А' && c <= u'Я') || QStringView(u"ЁӘІҢҒҮҰҚӨҺ").contains(QChar(c));
}

bool isLowerLetter(char16_t c)
{
    return (c >= u'а' && c <= u'я') || QStringView(u"ёәіңғүұқөһ").contains(QChar(c));
}

QStringView letterName(char16_t c)
{
    static const QHash<char16_t, QStringView> names
        = {{u'А', u"а"}, {u'Ә', u"ә"}, {u'Б', u"бэ"}, {u'В', u"вэ"}, {u'Г', u"гэ"}, {u'Ғ', u"ғы"}, {u'Д', u"дэ"},
            {u'Е', u"е"}, {u'Ё', u"ё"}, {u'Ж', u"жэ"}, {u'З', u"зэ"}, {u'И', u"и"}, {u'Й', u"и"}, {u'К', u"кэ"},
            {u'Қ', u"қы"}, {u'Л', u"эл"}, {u'М', u"эм"}, {u'Н', u"эн"}, {u'Ң', u"ың"}, {u'О', u"о"}, {u'Ө', u"ө"},
            {u'П', u"пэ"}, {u'Р', u"эр"}, {u'С', u"эс"}, {u'Т', u"тэ"}, {u'У', u"у"}, {u'Ұ', u"ұ"}, {u'Ү', u"ү"},
            {u'Ф', u"эф"}, {u'Х', u"ха"}, {u'Һ', u"һа"}, {u'Ц', u"цэ"}, {u'Ч', u"чэ"}, {u'Ш', u"ша"}, {u'Щ', u"ща"},
            {u'Ы', u"ы"}, {u'І', u"і"}, {u'Э', u"э"}, {u'Ю', u"ю"}, {u'Я', u"я"}};
    // A letter without a name, such as Ь, gives a null view, which spell tests for.
    return names.value(c);
}

} // namespace

QString ZelmoraTtsAbbreviations::expand(const QString &text)
{
    // A run of five or more capitals does not match at all, since the lookarounds forbid a letter
    // on either side.
    static const EcmaRegex capsRe(u"(?<![" LETTER "])([А-ЯЁӘІҢҒҮҰҚӨҺ]{2,4})" CASE_ENDING "(?![" LETTER "])", u"g");
    const QString known = knownRe().replaceAll(
        text, [](const EcmaRegex::Match &m) -> QString { return knownWords().value(m.captured(1)) + m.captured(2); });
    qsizetype capitals = 0;
    qsizetype smalls = 0;
    // Counts the original text, because the words put in by the first pass would add small
    // letters.
    for (const QChar c : text) {
        capitals += isUpperLetter(c.unicode());
        smalls += isLowerLetter(c.unicode());
    }
    if (capitals > smalls)
        return known; // a text written mostly in capitals is not spelt out
    return capsRe.replaceAll(known, [](const EcmaRegex::Match &m) -> QString {
        const QString run = m.captured(1);
        // "ВВП-ны" becomes "вэ вэ пэны"; a readable run is put back whole, dash and ending
        // included.
        return unreadable(run) ? spell(run) + m.captured(2) : m.captured(0);
    });
}

QString ZelmoraTtsAbbreviations::spell(const QString &letters)
{
    QStringList names;
    for (const QChar c : letters) {
        // Raised to upper case because the names are keyed by capitals, so small letters are spelt
        // too.
        const QStringView name = letterName(c.toUpper().unicode());
        names << (name.isNull() ? QString(c.toLower()) : name.toString());
    }
    return names.join(u' ');
}

bool ZelmoraTtsAbbreviations::unreadable(const QString &capitals)
{
    static constexpr QStringView kVowels = u"АӘЕЁИОӨУҰҮЫІЭЮЯ";
    int vowels = 0;
    bool consonantPair = false;
    bool previousConsonant = false;
    for (const QChar c : capitals) {
        const bool vowel = kVowels.contains(c);
        vowels += vowel;
        consonantPair = consonantPair || (!vowel && previousConsonant);
        previousConsonant = !vowel;
    }
    // "СССР" has no vowel and "МГУ" has a consonant pair with one vowel, so both are spelt. "БАҚ"
    // has no pair and "АЛМА" has two vowels, so both are read as words.
    return vowels == 0 || (consonantPair && vowels <= 1);
}
