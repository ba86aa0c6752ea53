#pragma once

#include <QString>

// A lexicon reading of a Zaze word, found once per word text and cached; its neural score is added per use.
struct PrebuiltCandidate {
    QString text; // lowercase Cyrillic
    int lexiconId = -1; // index in the lexicon, or -1 for a form the lexicon lacks
    int casingClass = 0; // as in WordCandidate
    int frequencyClass = 0; // the lexicon's frequency byte (10 when the stem is unknown)
    bool lowercaseForm = false;
    bool surnameLike = false;
    double prior = 0;
};
