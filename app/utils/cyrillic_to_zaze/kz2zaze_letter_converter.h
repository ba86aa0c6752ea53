#pragma once

#include <QString>

class ZazeTextFlow;

// The heart of the Cyrillic-to-Zaze conversion: letters, the leading hamza of soft words, the vowel rules of
// ю, я, ё and ц, Roman numerals and words that mix Latin and Cyrillic lookalike letters. Protected spans are
// copied unchanged. Safe to call from several threads at once.
class Kz2ZazeLetterConverter {
public:
    static QString convert(const QString &text);
    // The same over a conversion's text.
    static void run(ZazeTextFlow &flow);
};
