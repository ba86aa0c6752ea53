/*
 * Rewrites chapter numbers, Roman numerals and list markers as Kazakh ordinal words through a
 * fixed chain of regex replacements, each working on the result of the one before. A callback that
 * rejects its match returns the matched text unchanged, so a later pattern can still take it.
 * Phrases with a noun go before list markers, so "I. Бөлім" becomes one phrase and not a marker
 * followed by a comma. The noun tables and upper limits decide which numbers are ordinals; the
 * rest stay as written.
 */
#include "app/services/read_aloud/zelmora_tts_ordinals.h"

#include "app/services/read_aloud/zelmora_tts_words.h"
#include "app/utils/text/ecma_regex.h"
#include "app/utils/text/roman_numerals.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>

using Match = EcmaRegex::Match;

namespace {

// Both macros are meant for use inside square brackets. Ё and the Kazakh letters lie outside the
// А-я range, so they are listed one by one.
#define KAZ u"А-Яа-яӘәІіҢңҒғҮүҰұҚқӨөҺһЁё"
#define DASH u"\\-‐‑‒–—"

const QStringList &ordinalNouns()
{
    static const QStringList nouns = {QStringLiteral("бөлімше"), QStringLiteral("тарауша"), QStringLiteral("тармақша"),
        QStringLiteral("бөлім"), QStringLiteral("тарау"), QStringLiteral("тармақ"), QStringLiteral("бап"),
        QStringLiteral("том"), QStringLiteral("ғасыр")};
    return nouns;
}

const QStringList &furtherRomanNouns()
{
    static const QStringList nouns
        = {QStringLiteral("кезең"), QStringLiteral("дәреже"), QStringLiteral("санат"), QStringLiteral("деңгей"),
            QStringLiteral("тоқсан"), QStringLiteral("сынып"), QStringLiteral("курс"), QStringLiteral("орын")};
    return nouns;
}

bool isNounBeforeNumber(QStringView word)
{
    // Compared whole, without case endings: only a bare noun takes the number after it as its own.
    static constexpr std::array<QStringView, 8> kNouns
        = {u"бөлім", u"бөлімше", u"тарау", u"тарауша", u"тармақ", u"тармақша", u"бап", u"том"};
    return std::find(kNouns.begin(), kNouns.end(), word) != kNouns.end();
}

bool isNounEnding(QStringView ending)
{
    // What follows the stem must be one of these in full. The empty entry accepts the bare noun,
    // while "томат" fails because "ат" is not listed after "том".
    static constexpr std::array<QStringView, 44> kEndings = {u"", u"і", u"ы", u"де", u"да", u"те", u"та", u"ге", u"ға",
        u"ке", u"қа", u"ді", u"ды", u"ті", u"ты", u"нің", u"ның", u"дің", u"дың", u"тің", u"тың", u"мен", u"бен",
        u"пен", u"нен", u"нан", u"тен", u"тан", u"ден", u"дан", u"інде", u"ында", u"іне", u"ына", u"інен", u"ынан",
        u"ін", u"ын", u"інің", u"ының", u"імен", u"ымен", u"гі", u"ғы"};
    return std::find(kEndings.begin(), kEndings.end(), ending) != kEndings.end();
}

bool isAsciiDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool matchesOrdinalNoun(const QString &word, const QStringList &nouns)
{
    // Stems as they are written before a vowel: тармағы, бабы.
    QString w = word;
    // Restores the final consonant that softens before a vowel, so that the stem comparison works:
    // "тармағында" becomes "тармақында", which is "тармақ" plus the listed ending "ында".
    if (const qsizetype at = w.indexOf(u"тармағ"); at >= 0)
        w.replace(at, 6, QStringLiteral("тармақ"));
    if (const qsizetype at = w.indexOf(u"баб"); at >= 0)
        w.replace(at, 3, QStringLiteral("бап"));
    for (const QString &noun : nouns) {
        if (w.startsWith(noun) && isNounEnding(QStringView(w).mid(noun.size())))
            return true;
    }
    return false;
}

bool isAblativeCardinalTrap(const QString &word, QStringView separator, bool followedByTur)
{
    // "5 бөлімнен тұр" says that something consists of five parts, so the number must stay a
    // cardinal. A dash or full stop between number and noun, as in "5-бөлімнен тұр", marks an
    // ordinal and switches the exception off.
    if (!followedByTur)
        return false;
    for (const QChar c : separator) {
        if (QStringView(u"-‐‑‒–—.").contains(c))
            return false;
    }
    static constexpr std::array<QStringView, 6> kAblative = {u"нен", u"нан", u"дан", u"ден", u"тан", u"тен"};
    return std::any_of(kAblative.begin(), kAblative.end(), [&](QStringView end) { return word.endsWith(end); });
}

// The ordinal of a Roman numeral within a limit, followed by `tail`; the match itself when it breaks the limit.
QString romanOrdinal(const Match &m, int limit, const QString &tail)
{
    // The limit keeps lone capitals from being taken for numbers: with a limit of 30, "C)" is 100
    // and stays as it is.
    const std::optional<int> value = ZelmoraTtsOrdinals::parseRomanNumeral(m.captured(1));
    if (!value || *value > limit)
        return m.captured(0);
    return ZelmoraTtsWords::ordinalKazakh(*value) + tail;
}

QString arabicOrdinal(const Match &m, const QString &tail)
{
    return ZelmoraTtsWords::ordinalKazakh(m.captured(1).toLongLong()) + tail;
}

} // namespace

namespace ZelmoraTtsOrdinals {

std::optional<int> parseRomanNumeral(const QString &text)
{
    const int value = RomanNumerals::toIntValidated(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

QString normalizeOrdinalsAndLists(const QString &text)
{
    // The written suffix is part of the match and disappears with it, because the ordinal word
    // already carries its own ending.
    static const EcmaRegex romanOrdinalSuffixRe(
        u"(?<![A-Za-z" KAZ "\\d])([IVXLCDM]{1,7})\\s*[" DASH "]\\s*(?:ыншы|інші|ншы|нші|шы|ші)(?![" KAZ "\\w])", u"g");
    static const EcmaRegex romanBeforeNounRe(
        u"(?<![A-Za-z" KAZ "\\d])([IVXLCDM]{1,7})(\\s*[.\\-‐‑‒–—]\\s*|\\s+)([" KAZ "]+)", u"g");
    // Takes 1 to 999, with leading zeros allowed. A number such as 1999 cannot match in part: a
    // separator must follow the third digit, and the lookbehind bars a start inside a number.
    static const EcmaRegex arabicBeforeNounRe(
        u"(?<!\\d)(0*[1-9]\\d{0,2})(\\s*[.\\-‐‑‒–—]\\s*|\\s+)([" KAZ "]+)(\\s+тұр)?", u"g");
    static const EcmaRegex nounBeforeNumRe(u"(?<![" KAZ "\\w])([" KAZ "]+)(?:\\s*[:№#\\-‐‑‒–—]?\\s+)"
                                           u"(0*[1-9]\\d{0,2}|[IVXLCDM]{1,7})(?![A-Za-z" KAZ "\\d])",
        u"g");
    // Without a closing full stop, a capital must follow the spaces. "1.2 Кіріспе" is therefore a
    // heading number, while "1.5 кг" is left for the decimal step.
    static const EcmaRegex multiLevelListRe(u"^[ \\t]*(0*[1-9]\\d?(?:\\.0*[1-9]\\d?){1,3})(?:(\\.)[ \\t]*(?=\\S|$)|"
                                            u"[ \\t]+(?=[А-ЯӘІҢҒҮҰҚӨҺA-Z]))",
        u"gm");
    static const EcmaRegex romanListDelimRe(u"^[ \\t]*([IVXLCDM]{1,6})\\s*[.):" DASH "][ \\t]+(?=\\S)", u"gm");
    static const EcmaRegex romanListSpaceCyrRe(u"^[ \\t]*([IVXLCDM]{1,6})[ \\t]+(?=[" KAZ "])", u"gm");
    static const EcmaRegex romanInlineParenListRe(u"(?<![A-Za-z\\d])([IVXLCDM]{1,5})\\)[ \\t]+(?=\\S)", u"g");
    static const EcmaRegex romanStandaloneRe(u"^[ \\t]*([IVXLCDM]{1,6})([.)]?)[ \\t]*$", u"gm");
    static const EcmaRegex arabicListDelimRe(
        u"^[ \\t]*(0*[1-9]\\d?)\\s*(?:[.)" DASH "]|:(?!\\d))[ \\t]+(?=\\S)", u"gm");
    // Without punctuation, only a leading zero marks a list number: "05 Кіріспе" is read as fifth,
    // but "5 кітап" stays a cardinal.
    static const EcmaRegex leadingZeroListRe(u"^[ \\t]*0([1-9])[ \\t]+(?=\\S)", u"gm");
    static const EcmaRegex arabicInlineParenListRe(u"(?<!\\d)(0*[1-9]\\d?)\\)[ \\t]+(?=\\S)", u"g");
    static const EcmaRegex arabicStandaloneListRe(u"^[ \\t]*(0*[1-9]\\d?)[.)]?[ \\t]*$", u"gm");

    QString t = romanOrdinalSuffixRe.replaceAll(text, [](const Match &m) { return romanOrdinal(m, 100, QString()); });
    t = romanBeforeNounRe.replaceAll(t, [](const Match &m) -> QString {
        const QString noun = m.captured(3);
        const QString w = noun.toLower();
        // The further nouns count only after a Roman numeral; the Arabic step below checks the
        // first table alone.
        if (!matchesOrdinalNoun(w, ordinalNouns()) && !matchesOrdinalNoun(w, furtherRomanNouns()))
            return m.captured(0);
        return romanOrdinal(m, 100, QString(u' ' + noun));
    });
    t = arabicBeforeNounRe.replaceAll(t, [](const Match &m) -> QString {
        const qint64 n = m.captured(1).toLongLong();
        const QString w = m.captured(3).toLower();
        if (n < 1 || n > 999 || !matchesOrdinalNoun(w, ordinalNouns())
            || isAblativeCardinalTrap(w, m.captured(2), m.hasCaptured(4)))
            return m.captured(0);
        // The noun keeps its case and ending, and the optional fourth group is written back
        // because the pattern consumed it.
        return ZelmoraTtsWords::ordinalKazakh(n) + u' ' + m.captured(3) + m.captured(4);
    });
    t = nounBeforeNumRe.replaceAll(t, [](const Match &m) -> QString {
        const QString noun = m.captured(1).toLower();
        if (!isNounBeforeNumber(noun))
            return m.captured(0);
        const QString number = m.captured(2);
        const std::optional<qint64> v = isAsciiDigits(number) ? std::optional<qint64>(number.toLongLong())
                                                              : std::optional<qint64>(parseRomanNumeral(number));
        if (!v || *v < 1 || *v > 100)
            return m.captured(0);
        // The number moves in front of the noun, as Kazakh word order wants: "Бөлім 5" becomes the
        // ordinal of 5 followed by "бөлім", in lower case since it no longer leads.
        return ZelmoraTtsWords::ordinalKazakh(*v) + u' ' + noun;
    });
    t = multiLevelListRe.replaceAll(t, [](const Match &m) -> QString {
        QStringList ordinals;
        // Each level becomes its own ordinal: "2.10. " is read as second, tenth, with a comma
        // after each for a pause.
        for (const QString &part : m.captured(1).split(u'.'))
            ordinals << ZelmoraTtsWords::ordinalKazakh(part.toLongLong());
        return ordinals.join(QStringLiteral(", ")) + QStringLiteral(", ");
    });
    t = romanListDelimRe.replaceAll(t, [](const Match &m) { return romanOrdinal(m, 50, QStringLiteral(", ")); });
    t = romanListSpaceCyrRe.replaceAll(t, [](const Match &m) { return romanOrdinal(m, 50, QStringLiteral(", ")); });
    t = romanInlineParenListRe.replaceAll(t, [](const Match &m) { return romanOrdinal(m, 30, QStringLiteral(", ")); });
    // A numeral alone on its line needs a lower limit when no mark follows it: "XL." is read as
    // fortieth, while a bare "XL" is over 39 and stays.
    t = romanStandaloneRe.replaceAll(
        t, [](const Match &m) { return romanOrdinal(m, m.captured(2).isEmpty() ? 39 : 50, QString()); });
    t = arabicListDelimRe.replaceAll(t, [](const Match &m) { return arabicOrdinal(m, QStringLiteral(", ")); });
    t = leadingZeroListRe.replaceAll(t, [](const Match &m) { return arabicOrdinal(m, QStringLiteral(", ")); });
    t = arabicInlineParenListRe.replaceAll(t, [](const Match &m) { return arabicOrdinal(m, QStringLiteral(", ")); });
    // Takes one or two significant digits filling a whole line, so 12 becomes an ordinal and a
    // year such as 2024 does not. No comma is added, as nothing follows on the line.
    return arabicStandaloneListRe.replaceAll(t, [](const Match &m) { return arabicOrdinal(m, QString()); });
}

} // namespace ZelmoraTtsOrdinals
