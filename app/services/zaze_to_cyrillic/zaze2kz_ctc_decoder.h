#pragma once

#include "app/services/zaze_to_cyrillic/zaze2kz_model.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_prebuilt_candidate.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_word_candidate.h"

#include <QStringList>
#include <QStringView>
#include <span>
#include <vector>

// Reads a word's log-probability rows (frame f at f * outputSymbolCount, symbol 0 the CTC blank): the CTC
// probability of a given spelling with letters matched in either case, a prefix beam search for spellings the
// lexicon lacks, and the scoring of lexicon candidates. Scratch arrays are reused by every call, so one decoder
// serves one thread at a time.
class Zaze2KzCtcDecoder {
public:
    static constexpr double kEmptyTextLogProb = -50.0;
    static constexpr double kTooShortLogProb = -40.0;
    static constexpr double kNoSymbolEmission = -15.0;
    static constexpr double kSignEmissionFloor = -0.45;
    static constexpr int kBeamWidth = 5;
    static constexpr double kBeamSymbolFloor = -9.5;
    static constexpr double kBeamRepeatBlankFloor = -25.0;
    static constexpr size_t kMaxScoredCandidates = 8;

    explicit Zaze2KzCtcDecoder(const Zaze2KzModel &model);

    // log(exp(a) + exp(b)), skipping the exponential when the smaller term is below e^-20 of the larger.
    static double logAdd(double a, double b);

    // The natural-log probability that frameCount frames spell text, each letter counted in either case.
    double computeCaseInsensitiveCtcLogProb(std::span<const float> rows, int frameCount, QStringView text);
    // Up to five spellings, best first, in the case their symbols have.
    QStringList decodeCtcPrefixBeam(std::span<const float> rows, int frameCount) const;
    // The candidates scored by their CTC probability plus their prior, best first, at most eight.
    std::vector<WordCandidate> scorePrebuiltCandidates(
        const std::vector<PrebuiltCandidate> &candidates, std::span<const float> rows, int frameCount);

private:
    struct BeamEntry {
        QString prefix;
        double blankScore;
        double symbolScore;
        int lastSymbol;
        double total() const { return logAdd(blankScore, symbolScore); }
    };

    static void accumulateBeam(
        std::vector<BeamEntry> &beam, const QString &prefix, int symbol, double blankAddition, double symbolAddition);
    void ensureTextCapacity(size_t length);
    int upperSymbol(char16_t codeUnit, int exactSymbol) const;
    void checkRows(std::span<const float> rows, int frameCount) const;

    const Zaze2KzModel &m_model;
    std::vector<int> m_exactSymbols;
    std::vector<int> m_upperSymbols;
    std::vector<int> m_codeUnits;
    std::vector<double> m_alpha;
    std::vector<double> m_alphaNext;
};
