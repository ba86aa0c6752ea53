#pragma once

#include "app/services/zaze_to_cyrillic/zaze2kz_prebuilt_candidate.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_word_candidate.h"

#include <vector>

// The lexicon's readings of one Zaze word text, built once and shared by every use of the word.
struct PrebuiltWordEntry {
    bool isOov = false; // no lexicon reading: candidates come from the neural pass instead
    std::vector<PrebuiltCandidate> prebuiltCandidates; // in the order they were first registered
    // The one candidate, scored by its prior, when there is exactly one; empty otherwise.
    std::vector<WordCandidate> resolvedCandidates;
};
