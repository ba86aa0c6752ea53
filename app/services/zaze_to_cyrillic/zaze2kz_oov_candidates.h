#pragma once

#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_decoder.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_lexicon.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_morphology.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_word_candidate.h"

#include <QString>
#include <span>
#include <vector>

// Readings of a Zaze word the lexicon does not list: the CTC beam's spellings that fit the word's skeleton and
// the rule-based transliteration, each looked up in the lexicon or analysed for a known stem, then rescored by the
// network's probability of their own spelling.
class Zaze2KzOovCandidates {
public:
    static constexpr size_t kMaxCandidates = 8;

    Zaze2KzOovCandidates(Zaze2KzLexicon &lexicon, Zaze2KzMorphology &morphology, Zaze2KzCtcDecoder &ctc);

    // The word's candidates, best first, at most eight; the word itself when nothing reads it.
    std::vector<WordCandidate> buildOovCandidatesForWord(
        const QString &word, std::span<const float> rows, int frameCount);

private:
    Zaze2KzLexicon &m_lexicon;
    Zaze2KzMorphology &m_morphology;
    Zaze2KzCtcDecoder &m_ctc;
};
