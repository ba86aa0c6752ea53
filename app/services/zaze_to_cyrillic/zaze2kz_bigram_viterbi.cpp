/*
 * Finds the best path through the words' candidates by dynamic programming. A forward pass keeps,
 * for each candidate, the best total of a path ending there and the index of its predecessor; a
 * backward walk over those indices then reads off the words.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_bigram_viterbi.h"

#include "app/services/zaze_to_cyrillic/zaze2kz_lexicon.h"

#include <limits>

Zaze2KzBigramViterbi::Zaze2KzBigramViterbi(const Zaze2KzModel &model)
    : m_model(model)
{
}

double Zaze2KzBigramViterbi::bonus(const WordCandidate &previous, const WordCandidate &current) const
{
    // A negative id marks a word outside the lexicon, which has no pairs.
    if (previous.lexiconId < 0 || current.lexiconId < 0)
        return 0.0;
    const qsizetype at = Zaze2KzLexicon::findPair(m_model.bigramKeys, previous.lexiconId, current.lexiconId);
    // A strength of 18 adds about 0.42.
    return at < 0 ? 0.0 : m_model.bigramStrength[size_t(at)] * kBigramWeight;
}

std::vector<WordCandidate> Zaze2KzBigramViterbi::runBigramViterbi(
    std::span<const WordSpanInfo> spans, std::span<const std::vector<WordCandidate>> candidates) const
{
    const size_t n = candidates.size();
    if (n == 0)
        return {};
    if (n == 1)
        return {candidates[0].front()};

    std::vector<std::vector<double>> scores(n);
    std::vector<std::vector<int>> back(n);
    for (const WordCandidate &c : candidates[0])
        scores[0].push_back(c.score);
    back[0].assign(candidates[0].size(), -1);

    for (size_t j = 1; j < n; ++j) {
        const std::vector<WordCandidate> &current = candidates[j];
        const std::vector<WordCandidate> &previous = candidates[j - 1];
        // With one candidate on each side the bonus would shift all later totals equally, so the
        // lookup is skipped.
        if (current.size() == 1 && previous.size() == 1) {
            scores[j] = {scores[j - 1][0] + current[0].score};
            back[j] = {0};
            continue;
        }
        const bool bonusInForce = !spans[j].isSentenceStart;
        for (const WordCandidate &c : current) {
            double best = -std::numeric_limits<double>::infinity();
            int bestIndex = 0;
            for (size_t p = 0; p < previous.size(); ++p) {
                const double total = scores[j - 1][p] + (bonusInForce ? bonus(previous[p], c) : 0.0);
                // The strict comparison keeps the earlier, better ranked candidate on a tie.
                if (total > best) {
                    best = total;
                    bestIndex = int(p);
                }
            }
            scores[j].push_back(best + c.score);
            back[j].push_back(bestIndex);
        }
    }

    size_t bestLast = 0;
    for (size_t i = 1; i < scores[n - 1].size(); ++i) {
        if (scores[n - 1][i] > scores[n - 1][bestLast])
            bestLast = i;
    }
    std::vector<WordCandidate> chosen(n);
    int index = int(bestLast);
    for (size_t j = n; j-- > 0;) {
        chosen[j] = candidates[j][size_t(index)];
        // The -1 stored for the first word is read last and never used as an index.
        index = back[j][size_t(index)];
    }
    return chosen;
}
