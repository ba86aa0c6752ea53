#pragma once

#include "app/utils/cyrillic_to_zaze/fast_trie_replacer.h"

#include <QString>

class ZazeTextFlow;

// Cleans Cyrillic text before the letter conversion so that the letter rules see plain Kazakh words: character
// references, quotation marks, Roman century numerals, Latin I and X typed inside Cyrillic words, special
// words, and numbers joined to the time words after them. Safe to call from several threads at once.
class Kz2ZazePreProcessor {
public:
    static QString preProcess(const QString &text);
    // The same over a conversion's text.
    static void run(ZazeTextFlow &flow);

    // The special-word rules, matched case-insensitively; built once.
    static const FastTrieReplacer &specialWordsReplacer();

private:
    struct Triggers {
        bool quotes = false;
        bool references = false;
        bool digits = false;
        bool romanLookalikes = false;
        bool centuryWord = false;
        bool ghayn = false; // ғ or Ғ: the century word is looked for only then
    };

    static void scan(const char16_t *s, qsizetype n, Triggers &triggers);
    static bool hasCenturyWord(const char16_t *s, qsizetype n);
    static void htmlDecodeLite(ZazeTextFlow &flow, Triggers &triggers);
    static void normalizeQuotationMarks(ZazeTextFlow &flow);
    static void normalizeCenturyRomanNumerals(ZazeTextFlow &flow);
    static void normalizeRomanLookalikes(ZazeTextFlow &flow);
    static void hyphenateNumberTimeUnits(ZazeTextFlow &flow);
};
