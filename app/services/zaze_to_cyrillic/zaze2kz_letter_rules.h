#pragma once

#include <QString>
#include <QStringView>

// Letter-level bridges between Zaze and Kazakh Cyrillic that need no model data. Zaze writes one letter for each
// back/front vowel pair and marks a whole word front with a hamza, so these rules read frontness from the word's
// consonants; the skeleton folds spelling variants that the lexicon does not tell apart. All work on UTF-16 code
// units and are pure (safe from any thread).
class Zaze2KzLetterRules {
public:
    // One of the 35 letters that make up Zaze words.
    static bool isZazeLetter(char16_t c);
    static bool isZazeVowel(char16_t c);
    // The hamza or a hamza-carrying letter.
    static bool isZazeFrontMarker(char16_t c);
    static bool hasExplicitZazeFrontMarker(QStringView word);

    // A rule-based reading of one Zaze word in lowercase Cyrillic; empty for a word of hamzas alone.
    static QString deterministicZazeToKz(QStringView word);
    // The form that keys the lexicon's skeleton index.
    static QString normalizeZazeSkeleton(QStringView word);
    // The Zaze spelling of a Cyrillic word (uppercase letters are copied as they are).
    static QString kzSegmentToZaze(QStringView cyrillic, bool simplifyTiSi);
    // Whether the lowercase Cyrillic candidate can be read from a Zaze word with this skeleton.
    static bool isCandidateSkeletonCompatible(QStringView skeleton, QStringView candidate);

    // Frontness of the vowel at position in a hamza-free word, from the nearest frontness-carrying consonant (the
    // one before wins at equal distance).
    static bool resolveLocalSyllableFrontness(QStringView word, qsizetype position);
    static bool hasFrontVowel(QStringView cyrillic);
    static bool isWordLastSyllableFront(QStringView cyrillic);
};
