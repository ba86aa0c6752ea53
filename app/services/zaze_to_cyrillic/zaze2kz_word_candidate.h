#pragma once

#include <QString>

// One Cyrillic reading of a Zaze word, scored (higher is better).
struct WordCandidate {
    QString text; // lowercase Cyrillic
    int lexiconId = -1; // index in the lexicon, or -1
    int casingClass = 0; // 0 lowercase word, 1 capitalised name, 2 abbreviation in capitals, 3 name in some contexts
    double score = 0;
    bool lowercaseForm = false; // a common word capitalised only at a sentence start
};
