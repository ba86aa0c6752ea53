#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class EcmaRegex;

// The static text front end of read-aloud. normalizeKazakhText turns one chunk of book text into plain Kazakh
// words (numbers, dates, ordinals, list markers, measures, formulas, abbreviations) with single spaces; the
// phonemizer reads its result. Pure functions: safe from any thread, patterns compiled once per process.
class ZelmoraTtsG2p {
public:
    ZelmoraTtsG2p() = delete;

    // The whole normalisation of one chunk. punctuationProsody: the synthesis model reads punctuation,
    // parentheses included, as prosody, so parentheses are kept rather than turned into commas.
    static QString normalizeKazakhText(const QString &text, bool punctuationProsody);

    // Cardinal words; above 999 999 999 999 the digits are read one by one.
    static QString intToKazakh(qint64 n);
    // Cardinal words with the last word in its ordinal form.
    static QString ordinalKazakh(qint64 n);
    // The value of a canonical Roman numeral (capitals, 1 to 3999), or nothing.
    static std::optional<int> parseRomanNumeral(const QString &text);

    // Patterns that chunk splitting shares with the normalisation (built on first use).
    static const EcmaRegex &tagStripRe();
    static const EcmaRegex &yearAbbreviationRe();
    static const EcmaRegex &dottedAbbreviationRe();
    static const EcmaRegex &calendarDayRe();
    static const EcmaRegex &calendarYearRe();

private:
    friend struct ZelmoraTtsG2pTesting;

    static QStringList underThousand(int n);
    static QString calendarYearWords(qint64 year);
    static QString normalizeNumbers(const QString &text);
    static QString foldPunctuation(const QString &text);
    static QString parenthesesToCommas(const QString &text);

    // Ordinals and list markers: runs after the science normaliser and before every number step.
    static QString normalizeOrdinalsAndLists(const QString &text);
    static bool matchesOrdinalNoun(const QString &word, const QStringList &nouns);
    static bool isAblativeCardinalTrap(const QString &word, QStringView separator, bool followedByTur);
};
