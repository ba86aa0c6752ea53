/*
 * Rewrites numbers, signs and abbreviations in a text as Kazakh words. normalizeNumbers() runs a
 * chain of replacements from the most specific pattern to the barest, each working on the text the
 * last one left, so a number is taken together with its unit, ending or sign before
 * replacePlainNumbers() reads the digits that remain. joinDigitGroups() and replaceSigns() are
 * separate steps for the caller, and joining has to come before normalizeNumbers() for a grouped
 * number to be read as one. Nothing is shared between calls but constant patterns.
 */
#include "app/services/read_aloud/zelmora_tts_number_normalizer.h"

#include "app/services/read_aloud/zelmora_tts_science_normalizer.h"
#include "app/services/read_aloud/zelmora_tts_text_patterns.h"
#include "app/services/read_aloud/zelmora_tts_words.h"
#include "app/utils/text/ecma_regex.h"

#include <array>

using Match = EcmaRegex::Match;

namespace {

// Kazakh letters: А-Я а-я, the nine Kazakh letters in both cases, Ё ё.
#define KAZ u"А-Яа-яӘәІіҢңҒғҮүҰұҚқӨөҺһЁё"
// Meant for use inside a character class, hence the escaped hyphen.
#define DASH u"\\-‐‑‒–—"
// Short endings stand before longer ones, so a pattern using this list needs a boundary after it:
// in "5-дан" the match of "да" fails at "н" and the regex goes on to "дан".
#define CASE_ENDING u"ға|ге|қа|ке|на|не|да|де|та|те|нда|нде|дан|ден|тан|тен|нан|нен"

// The words may refer to a captured group, as "$1" does for the digits before a unit.
struct Rewrite {
    EcmaRegex re;
    QString words;
};

QString plainReplace(const QString &text, const Rewrite &rewrite)
{
    return rewrite.re.replaceAll(text, rewrite.words);
}

// The digits stay digits: "5 км" becomes "5 километр", and a later step reads the 5. The units
// need that digit before them, so this has to run before any number is spelled out.
QString replaceScaleWordsAndMeasures(QString text)
{
    // Whole words: the abbreviation may follow a digit or a space but not another letter.
    static const std::array<Rewrite, 7> kRewrites = {{
        {EcmaRegex(u"(?<![A-Za-z_" KAZ "])млн\\.?(?=\\s|$|[,;.!?])", u"gi"), QStringLiteral("миллион")},
        {EcmaRegex(u"(?<![A-Za-z_" KAZ "])млрд\\.?(?=\\s|$|[,;.!?])", u"gi"), QStringLiteral("миллиард")},
        {EcmaRegex(u"(\\d)\\s*км(?![" KAZ "\\w])", u"gi"), QStringLiteral("$1 километр")},
        {EcmaRegex(u"(\\d)\\s*см(?![" KAZ "\\w])", u"gi"), QStringLiteral("$1 сантиметр")},
        {EcmaRegex(u"(\\d)\\s*мм(?![" KAZ "\\w])", u"gi"), QStringLiteral("$1 миллиметр")},
        {EcmaRegex(u"(\\d)\\s*кг(?![" KAZ "\\w])", u"gi"), QStringLiteral("$1 килограмм")},
        {EcmaRegex(u"(\\d)\\s*тг\\.?(?=\\s|$|[,;.!?])", u"gi"), QStringLiteral("$1 теңге")},
    }};
    for (const Rewrite &rewrite : kRewrites)
        text = plainReplace(text, rewrite);
    return text;
}

QString replaceDegrees(const QString &text)
{
    // A scale letter counts only as a whole word; a bare degree sign reads "градус".
    static const EcmaRegex degreeRe(u"([-−–])?(\\d+(?:[.,]\\d+)?)\\s*°(?:\\s*([cсCСfF])(?![" KAZ "\\w]))?", u"g");
    return degreeRe.replaceAll(text, [](const Match &m) -> QString {
        QString out = m.hasCaptured(1) ? QStringLiteral(" минус ") : QStringLiteral(" ");
        out += ZelmoraTtsScienceNormalizer::spokenNumber(m.captured(2));
        const QString scale = m.captured(3).toLower();
        // A null group means no scale letter was matched, as when the letter after the sign begins
        // a longer word; that letter then stays in the text.
        if (scale.isNull())
            out += QStringLiteral(" градус ");
        else if (scale == u"c" || scale == u"с")
            out += QStringLiteral(" градус Цельсий ");
        else
            out += QStringLiteral(" градус Фаренгейт ");
        return out;
    });
}

QString replaceTimes(const QString &text)
{
    // The case ending is taken only as a whole word; the minutes may touch a Cyrillic letter.
    static const EcmaRegex timeRe(
        u"(\\d{1,2}):(\\d{2})(?:\\s*[" DASH "]\\s*(" CASE_ENDING ")(?![" KAZ "\\w]))?(?!\\w)", u"gi");
    return timeRe.replaceAll(text, [](const Match &m) -> QString {
        const qint64 minutes = m.captured(2).toLongLong();
        // The ending is glued to the last minute word, so "10:30-да" gives the words for 10 and 30
        // with "да" attached. Minutes of 00 are read as two zeros, and 05 is read as plain five.
        return QStringLiteral(" ") + ZelmoraTtsWords::intToKazakh(m.captured(1).toLongLong()) + u' '
            + (minutes == 0 ? QStringLiteral("нөл нөл") : ZelmoraTtsWords::intToKazakh(minutes))
            + m.captured(3).toLower() + u' ';
    });
}

QString replaceOrdinalNumbers(const QString &text)
{
    // The dash is optional, so "3-ші" and "3ші" both match. The ordinal ending is dropped because
    // ordinalKazakh() supplies it, while a case ending after it is kept: "3-шіден" gives the
    // ordinal of 3 plus "ден".
    static const EcmaRegex ordinalNumRe(
        u"(\\d{1,12})\\s*(?:[" DASH
        "]\\s*)?(?:ыншы|інші|ншы|нші|шы|ші)((?:сы|сі)(?:нда|нде|нан|нен|ның|нің|на|не|н|мен)?|"
        u"(?:лар|лер)?(?:ның|нің|дың|дің|ға|ге|дан|ден|да|де|ны|ні|ды|ді|мен)?)",
        u"gi");
    return ordinalNumRe.replaceAll(text, [](const Match &m) -> QString {
        return ZelmoraTtsWords::ordinalKazakh(m.captured(1).toLongLong()) + m.captured(2);
    });
}

QString replaceCaseSuffixes(const QString &text)
{
    // Here the dash is required and the ending must be a whole word; otherwise the digits are left
    // for the later steps.
    static const EcmaRegex numCaseSuffixRe(
        u"(\\d{1,12})\\s*[" DASH "]\\s*(" CASE_ENDING "|ды|ді|ты|ті|ны|ні|мен|бен|пен)(?![" KAZ "\\w])", u"gi");
    return numCaseSuffixRe.replaceAll(text, [](const Match &m) -> QString {
        return QStringLiteral(" ") + ZelmoraTtsWords::intToKazakh(m.captured(1).toLongLong()) + m.captured(2).toLower()
            + u' ';
    });
}

QString replaceDecimals(const QString &text)
{
    static const EcmaRegex percentRe(u"(\\d+(?:[.,]\\d+)?)\\s*%", u"g");
    static const EcmaRegex decimalRe(u"(?<!\\d)(\\d+)[.,](\\d+)(?!\\d)", u"g");
    // Percentages go first: if the decimal pattern took "2,5" out of "2,5%", the sign would be
    // left behind without its number.
    const QString percents = percentRe.replaceAll(text, [](const Match &m) -> QString {
        return QStringLiteral(" ") + ZelmoraTtsScienceNormalizer::spokenNumber(m.captured(1))
            + QStringLiteral(" пайыз ");
    });
    return decimalRe.replaceAll(percents, [](const Match &m) -> QString {
        return QStringLiteral(" ") + ZelmoraTtsScienceNormalizer::spokenNumber(m.captured(0)) + u' ';
    });
}

// Every run of ASCII digits, read in pieces of twelve from the left.
QString replacePlainNumbers(const QString &text)
{
    // Twelve digits fit easily in a 64-bit integer, so the conversion cannot overflow. A run of
    // thirteen is read as its first twelve digits and then the last one.
    constexpr qsizetype kPiece = 12;
    QString out;
    out.reserve(text.size() + text.size() / 2);
    const QChar *s = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        // Compared with ASCII directly, since QChar::isDigit() would also accept the digits of
        // other scripts.
        if (s[i].unicode() < u'0' || s[i].unicode() > u'9') {
            out += s[i++];
            continue;
        }
        qsizetype end = i;
        while (end < n && end - i < kPiece && s[end].unicode() >= u'0' && s[end].unicode() <= u'9')
            ++end;
        // The spaces keep the words apart from letters that touch the digits.
        out += u' ';
        out += ZelmoraTtsWords::intToKazakh(QStringView(s + i, end - i).toLongLong());
        out += u' ';
        i = end;
    }
    return out;
}

} // namespace

namespace ZelmoraTtsNumberNormalizer {

// A number grouped by threes loses its separators, so every later step reads it as the one number the display
// shows. Past twelve digits its words would be read in pieces of twelve; its digits are then read one by one, as
// the cardinal words read a number that large.
QString joinDigitGroups(const QString &text)
{
    constexpr qsizetype kLongestRead = 12;
    return ZelmoraTtsTextPatterns::groupedNumberRe().replaceAll(text, [](const Match &m) -> QString {
        QString digits;
        for (const QChar c : m.captured(0)) {
            if (c.unicode() >= u'0' && c.unicode() <= u'9')
                digits += c;
        }
        // A match of "1 234 567" becomes "1234567"; twelve digits are still joined, while thirteen
        // come out as single digits with spaces between them, each of which is later read as its
        // own number.
        if (digits.size() <= kLongestRead)
            return digits;
        QString spaced;
        for (const QChar c : digits)
            spaced += spaced.isEmpty() ? QString(c) : QString(u' ') + c;
        return spaced;
    });
}

QString replaceSigns(QString text)
{
    static constexpr std::array<std::pair<QStringView, QStringView>, 7> kSigns
        = {{{u"₸", u" теңге "}, {u"$", u" доллар "}, {u"€", u" еуро "}, {u"¥", u" юань "}, {u"₽", u" рубль "},
            {u"№", u" нөмірі "}, {u"+", u" қосу "}}};
    // No replacement contains another sign, so the order of the table does not matter. The word
    // stays where the sign stood: "$5" becomes " доллар 5".
    for (const auto &[sign, word] : kSigns)
        text.replace(sign.data(), sign.size(), word.data(), word.size());
    return text;
}

QString normalizeNumbers(const QString &text)
{
    QString t = ZelmoraTtsTextPatterns::yearAbbreviationRe().replaceAll(text, [](const Match &m) -> QString {
        // One letter in the second group gives the singular, more than one the plural.
        return ZelmoraTtsWords::calendarYearWords(m.captured(1).toLongLong())
            + (m.captured(2).size() == 1 ? QStringLiteral(" жылы") : QStringLiteral(" жылдары"));
    });
    t = ZelmoraTtsTextPatterns::dottedAbbreviationRe().replaceAll(t, [](const Match &m) -> QString {
        // Spaces are dropped and case is folded before comparing, so "Т. б." matches "т.б.";
        // whatever is neither of the two keys reads as "мысалы".
        QString key;
        for (const QChar c : m.captured(0).toLower()) {
            if (!ZelmoraTtsWords::isSpace(c.unicode()))
                key += c;
        }
        if (key == u"т.б.")
            return QStringLiteral("тағы басқа");
        if (key == u"т.с.с.")
            return QStringLiteral("тағы сол сияқты");
        return QStringLiteral("мысалы");
    });
    t = replaceScaleWordsAndMeasures(t);
    // Degrees and times must precede the steps for endings and decimals, which would otherwise
    // take "36,6" from its degree sign or "30-да" out of "10:30-да".
    t = replaceDegrees(t);
    t = replaceTimes(t);
    t = ZelmoraTtsTextPatterns::calendarYearRe().replaceAll(t, [](const Match &m) -> QString {
        // The pattern captures the year in one of two groups, depending on which alternative
        // matched.
        const QString year = m.hasCaptured(1) ? m.captured(1) : m.captured(2);
        return ZelmoraTtsWords::calendarYearWords(year.toLongLong()) + u' ';
    });
    t = replaceOrdinalNumbers(t);
    t = ZelmoraTtsTextPatterns::calendarDayRe().replaceAll(
        t, [](const Match &m) -> QString { return ZelmoraTtsWords::ordinalKazakh(m.captured(1).toLongLong()) + u' '; });
    t = replaceCaseSuffixes(t);
    t = replaceDecimals(t);
    // Last, because it consumes every remaining ASCII digit and leaves nothing for a pattern that
    // looks for one.
    return replacePlainNumbers(t);
}

} // namespace ZelmoraTtsNumberNormalizer
