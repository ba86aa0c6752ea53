#pragma once

#include <QString>
#include <utility>

// Reads school and popular-science notation aloud in Kazakh: abbreviations, numbers with units, powers of ten,
// chemical formulas, Greek letters, operators, formula variables and fractions. Pure and thread-safe.
class ZelmoraTtsScienceNormalizer {
public:
    ZelmoraTtsScienceNormalizer() = delete;

    // The text with its notation in words, runs of spaces collapsed, no space before punctuation, trimmed.
    static QString normalize(const QString &text);

    // Words of a written number with an optional sign and decimal part ("−1,5"); other text comes back as is.
    static QString spokenNumber(const QString &text);
    // Words of an amount: a plain number or a power of ten with an optional mantissa ("3×10⁸").
    static QString spokenAmount(const QString &text);
    // A number phrase with its last word in the ablative ("бестен") or the dative ("беске").
    static QString ablative(const QString &phrase);
    static QString dative(const QString &phrase);

private:
    friend struct ZelmoraTtsScienceNormalizerTesting;

    static QString plainDigits(const QString &text);

    static QString replaceNumberUnits(const QString &text);
    static QString replacePowersOfTen(const QString &text);
    // The prefix ("сағатына ") and the words of a unit expression such as "км/сағ" or "Вт/(м·К)".
    static std::pair<QString, QString> unitWords(const QString &unit);
    static QString productWords(const QString &product, bool squaresAllowed);
    static QString atomWords(const QString &atom, bool squaresAllowed);

    // Chemical formulas and the symbols of mathematics.
    static QString replaceFormulas(const QString &text);
    static QString replaceSymbols(const QString &text);
    static QString formulaWords(const QString &body, bool hasCharge, bool lineHasArrow);
    static QString chargeWords(const QString &charge);
    static QString variablesInFormula(const QString &clause);
    static QString replaceVariables(const QString &clause);
};
