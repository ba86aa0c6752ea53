#pragma once

#include "app/utils/cyrillic_to_zaze/fast_trie_replacer.h"

#include <QString>

class ZazeTextFlow;

// Finishes a text after the letter conversion: word forms that only show in Zaze, paired guillemets, spacing
// around punctuation (web and e-mail addresses left alone), degree signs in front of the number for right-to-left
// reading, and the separator between a number and the Zaze word for year. Safe to call from several threads.
class Kz2ZazePostProcessor {
public:
    static QString postProcess(const QString &text);
    // The same over a conversion's text.
    static void run(ZazeTextFlow &flow);

    // The post-fix rules, matched case-sensitively; built once.
    static const FastTrieReplacer &postFixReplacer();

private:
    static void joinSpacedSemicolons(ZazeTextFlow &flow);
    static void normalizeQuotePairsAndSpacing(ZazeTextFlow &flow);
    static void normalizePunctuationSpacing(ZazeTextFlow &flow, bool mayHoldEmail);
    static void reorderPercentAndDegree(ZazeTextFlow &flow);
    static void normalizeNumberYearHyphen(ZazeTextFlow &flow);
};
