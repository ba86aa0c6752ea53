#pragma once

#include <QList>
#include <QString>

// Keeps numbers readable inside right-to-left text. Without isolation the bidirectional algorithm lays the
// groups of "1 234 567" out right to left ("567 234 1") and a time such as "21:00" as "00:21". Every path that
// lays out Zaze or other right-to-left text uses this one function.
class NumberIsolation {
public:
    NumberIsolation() = delete;

    // `text` with every number (a digit run, or one to three digits followed by groups of three, each after one
    // white-space character other than a line break; parts joined by ".", ",", ":" or "/" stay one number)
    // wrapped in U+2066 and U+2069, its group separators made no-break spaces. A number already wrapped is
    // left as it is, so isolating twice changes nothing. When `inserted` is given it receives, in order, the
    // position in `text` before which each added character went.
    static QString isolate(const QString &text, QList<qsizetype> *inserted = nullptr);
};
