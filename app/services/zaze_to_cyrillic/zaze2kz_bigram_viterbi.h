#pragma once

#include "app/services/zaze_to_cyrillic/zaze2kz_model.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_word_candidate.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_word_span_info.h"

#include <span>
#include <vector>

// Chooses one candidate per word of a sentence chunk: the path with the best sum of the candidates' own scores and
// the bundle's bigram bonuses between neighbouring lexicon words. No bonus reaches across a sentence start.
class Zaze2KzBigramViterbi {
public:
    static constexpr double kBigramWeight = 0.42 / 18.0;

    explicit Zaze2KzBigramViterbi(const Zaze2KzModel &model);

    // candidates holds one non-empty list per span, best first.
    std::vector<WordCandidate> runBigramViterbi(
        std::span<const WordSpanInfo> spans, std::span<const std::vector<WordCandidate>> candidates) const;

private:
    double bonus(const WordCandidate &previous, const WordCandidate &current) const;

    const Zaze2KzModel &m_model;
};
