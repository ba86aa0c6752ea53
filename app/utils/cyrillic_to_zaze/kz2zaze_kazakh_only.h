#pragma once

#include <QString>

// Converts only the Kazakh sentences of a text in which Kazakh and Russian stand side by side, both in
// Cyrillic: each sentence is scored against short word lists, and Russian remarks in parentheses inside a
// Kazakh sentence stay in Cyrillic. Safe to call from several threads at once.
class Kz2ZazeKazakhOnly {
public:
    using Converter = QString (*)(const QString &text);

    // convert turns one Kazakh piece into Zaze (the whole pipeline).
    static QString convert(const QString &text, Converter convert);

    // Whether the range reads as Kazakh rather than Russian.
    static bool readsAsKazakh(const char16_t *s, qsizetype n);

private:
    static void appendSentence(QString &out, const char16_t *s, qsizetype n, Converter convert);
    static bool shouldPreserveRussianParenthetical(const char16_t *s, qsizetype n);
};
