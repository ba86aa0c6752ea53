#pragma once

#include "app/services/zaze_to_cyrillic/zaze2kz_bigram_viterbi.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_decoder.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_encoder.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_oov_candidates.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_truecaser.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_word_entries.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

// Converts one sentence chunk (at most a few hundred characters of one line): finds its Zaze words, reads each from
// the word-entry cache, runs the network only over the words and nearby context that need it, chooses one reading
// per word, restores capitals and writes the words back in place of the Zaze ones. Everything that is not a Zaze
// word is copied unchanged.
class Zaze2KzChunkConverter {
public:
    static constexpr int kWindowContext = 26; // characters of context on each side of an evaluated word
    static constexpr int kWindowJoinGap = 16;
    static constexpr int kRangeMergeGap = 2;

    struct Parts {
        const Zaze2KzModel &model;
        Zaze2KzEncoder &encoder;
        Zaze2KzCtcDecoder &ctc;
        Zaze2KzWordEntries &wordEntries;
        Zaze2KzOovCandidates &oovCandidates;
        const Zaze2KzBigramViterbi &viterbi;
        const Zaze2KzTruecaser &truecaser;
    };

    explicit Zaze2KzChunkConverter(Parts parts);

    void convertSentenceChunk(QStringView chunk, QString &out, bool chunkStartsSentence);

    static bool computeIsSentenceStart(
        QStringView chunk, qsizetype wordStart, bool wordSeenBefore, bool chunkStartsSentence);
    // The two words written as one when they form a known compound split by a space; none otherwise.
    static std::optional<QString> tryJoinSplitCompound(
        const QString &firstOutput, QStringView firstChosen, QStringView secondChosen);

private:
    struct CasingSignals {
        float capFirst;
        float capAll;
    };
    // The network's evidence for a capital first letter and for capitals throughout, from the word's rows.
    CasingSignals computeNeuralCasingSignals(int evaluatedLength, bool wantsCapAll) const;

    Parts m_parts;
};
