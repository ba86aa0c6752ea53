#pragma once

#include <QString>

// Capital-letter abbreviations in Kazakh text: known ones become their spoken form, other short runs of
// capitals that cannot be said as a word are spelt letter by letter; a case ending written after one is kept.
class ZelmoraTtsAbbreviations {
public:
    ZelmoraTtsAbbreviations() = delete;

    static QString expand(const QString &text);
    // The letter names of a run of letters, separated by single spaces.
    static QString spell(const QString &letters);

private:
    friend struct ZelmoraTtsAbbreviationsTesting;

    // Whether a run of capitals cannot be read as a word (no vowel, or two consonants together and one vowel).
    static bool unreadable(const QString &capitals);
};
