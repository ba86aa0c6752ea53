/*
 * Holds regular expressions for Kazakh dates, abbreviations and grouped numbers, each in a
 * function-local static. Context is mostly tested with lookarounds, so a match covers the number
 * or abbreviation and leaves the word after it in place.
 */
#include "app/services/read_aloud/zelmora_tts_text_patterns.h"

#include "app/utils/text/ecma_regex.h"

// Kazakh letters: А-Я а-я, the nine Kazakh letters in both cases, Ё ё.
#define KAZ u"А-Яа-яӘәІіҢңҒғҮүҰұҚқӨөҺһЁё"
// For use inside a character class; the hyphen is escaped so that it cannot form a range.
#define DASH u"\\-‐‑‒–—"

namespace ZelmoraTtsTextPatterns {

const EcmaRegex &tagStripRe()
{
    static const EcmaRegex re(u"\\[[^\\]]*\\]", u"g");
    return re;
}

const EcmaRegex &yearAbbreviationRe()
{
    static const EcmaRegex re(u"(?<!\\d)([1-9]\\d{2,3})\\s*(жж?)\\.(?=\\s|$|[,;.!?…])", u"gi");
    return re;
}

const EcmaRegex &dottedAbbreviationRe()
{
    // The letters are listed beside \w because \w covers only ASCII in ECMAScript.
    static const EcmaRegex re(u"(?<![" KAZ "\\w])(?:т\\.\\s*с\\.\\s*с\\.|т\\.\\s*б\\.|мыс\\.(?=\\s+\\S))", u"gi");
    return re;
}

const EcmaRegex &calendarDayRe()
{
    // The month is looked at but not consumed: "12-қаңтар" matches as "12-". No word end is
    // required, so endings on the month are accepted.
    static const EcmaRegex re(u"(?<!\\d)(0?[1-9]|[12]\\d|3[01])\\s*(?:[" DASH "]\\s*)?(?=(?:қаңтар|ақпан|наурыз|сәуір|"
                              u"мамыр|маусым|шілде|тамыз|қыркүйе[кг]|қазан|қараша|желтоқсан))",
        u"gi");
    return re;
}

const EcmaRegex &calendarYearRe()
{
    // Four digits accept a bare "жыл", but three digits need an ending, so "500 жылы" is a year
    // and "500 жыл" a duration. "1500 жыл бойы" is likewise left out as a duration.
    static const EcmaRegex re(u"(?<!\\d)(?<!\\d[.,])(?:([1-9]\\d{3})\\s*(?:[" DASH
                              "]\\s*)?(?:(?:ыншы|інші|ншы|нші|шы|ші)\\s*)?"
                              u"(?=жыл(?:ы|ғы|дың|да|дан|ға|ды|мен|дары)?(?![" KAZ "\\w]))"
                              u"(?!жыл\\s+(?:бойы|бұрын|қатарынан|өмір)(?![" KAZ "\\w]))"
                              u"|([1-9]\\d{2})\\s*(?:[" DASH "]\\s*)?(?:(?:ыншы|інші|ншы|нші|шы|ші)\\s*)?"
                              u"(?=жыл(?:ы|ғы|дың)(?![" KAZ "\\w])))",
        u"gi");
    return re;
}

const EcmaRegex &groupedNumberRe()
{
    static const EcmaRegex re(u"(?<!\\d)\\d{1,3}(?:[ \u00A0\u202F]\\d{3})+(?!\\d)", u"g");
    return re;
}

} // namespace ZelmoraTtsTextPatterns
