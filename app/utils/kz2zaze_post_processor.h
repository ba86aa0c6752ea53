#pragma once

#include "app/utils/fast_trie_replacer.h"

#include <QString>

// Finishes a text after the letter conversion: word forms that only show in Zaze, paired guillemets, spacing
// around punctuation (web addresses left alone), degree signs in front of the number for right-to-left
// reading, and the separator between a number and the Zaze word for year. Safe to call from several threads.
class Kz2ZazePostProcessor {
public:
    static QString postProcess(const QString &text);

    // The post-fix rules, matched case-sensitively; built once.
    static const FastTrieReplacer &postFixReplacer();

private:
    static QString joinSpacedSemicolons(const QString &text);
    static QString normalizeQuotePairsAndSpacing(const QString &text);
    static QString normalizePunctuationSpacing(const QString &text);
    static QString reorderPercentAndDegree(const QString &text);
    static QString normalizeNumberYearHyphen(const QString &text);
};
