/*
 * Ranks possible Cyrillic readings of one Zaze word. Beam hypotheses that fit the skeleton and the
 * rule-based reading pass through the same registration step, which sets a prior by how well the
 * lexicon supports them. The collected texts are then scored against the network rows that
 * produced the beam, so rows and frameCount must belong to the given word.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_oov_candidates.h"

#include "app/services/zaze_to_cyrillic/zaze2kz_candidate_collector.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_letter_rules.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_word_entries.h"

#include <algorithm>

namespace {
// Score bonuses for a listed word, a word with a known stem and a word with neither. Each beam
// value is slightly above its deterministic counterpart.
struct Priors {
    double lexicon;
    double stem;
    double unknown;
};
constexpr Priors kBeamPriors {2.2, 1.1, -0.2};
constexpr Priors kDeterministicPriors {2.0, 1.0, -0.4};
} // namespace

Zaze2KzOovCandidates::Zaze2KzOovCandidates(
    Zaze2KzLexicon &lexicon, Zaze2KzMorphology &morphology, Zaze2KzCtcDecoder &ctc)
    : m_lexicon(lexicon)
    , m_morphology(morphology)
    , m_ctc(ctc)
{
}

std::vector<WordCandidate> Zaze2KzOovCandidates::buildOovCandidatesForWord(
    const QString &word, std::span<const float> rows, int frameCount)
{
    const QString skeleton = Zaze2KzLetterRules::normalizeZazeSkeleton(word);
    const bool frontMarked = Zaze2KzLetterRules::hasExplicitZazeFrontMarker(word);
    Zaze2KzCandidateCollector collector;
    const auto registerReading = [&](QString text, const Priors &priors) {
        const int id = m_lexicon.lookupLexiconWord(text);
        if (id >= 0) {
            double prior = priors.lexicon;
            // With a front marker, a listed beam reading rises from 2.2 to 3.7 if it has a front
            // vowel and falls to -2.3 if not. This must read text before it is moved into the
            // collector.
            if (frontMarked)
                prior += Zaze2KzLetterRules::hasFrontVowel(text) ? 1.5 : -4.5;
            collector.registerCandidate(
                std::move(text), id, m_lexicon.casingClass(id), m_lexicon.frequencyClass(id), false, prior);
            return;
        }
        const Zaze2KzMorphology::Analysis analysis = m_morphology.analyzeKazakhMorphology(text);
        collector.registerCandidate(std::move(text), -1, analysis.casingClass, analysis.frequencyClass,
            analysis.lowercaseForm, analysis.recognised ? priors.stem : priors.unknown);
    };

    for (const QString &hypothesis : m_ctc.decodeCtcPrefixBeam(rows, frameCount)) {
        QString text = hypothesis.toLower();
        if (text.isEmpty() || !Zaze2KzLetterRules::isCandidateSkeletonCompatible(skeleton, text))
            continue;
        registerReading(std::move(text), kBeamPriors);
    }
    // This reading skips the skeleton check and can still supply a candidate when the beam yields
    // none.
    if (QString reading = Zaze2KzLetterRules::deterministicZazeToKz(word); !reading.isEmpty())
        registerReading(std::move(reading), kDeterministicPriors);

    if (collector.isEmpty())
        return {WordCandidate {word, -1, 0, 0.0, false}};
    std::vector<WordCandidate> candidates;
    for (const auto &[text, e] : collector.entries()) {
        const double score = m_ctc.computeCaseInsensitiveCtcLogProb(rows, frameCount, text)
            + e.frequencyClass * Zaze2KzWordEntries::kFrequencyWeight + e.prior;
        candidates.push_back({text, e.lexiconId, e.casingClass, score, e.lowercaseForm});
    }
    // A stable sort keeps equal scores in the collector's order.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const WordCandidate &a, const WordCandidate &b) { return a.score > b.score; });
    // The size test matters: resizing a shorter list would pad it with blank candidates.
    if (candidates.size() > kMaxCandidates)
        candidates.resize(kMaxCandidates);
    return candidates;
}
