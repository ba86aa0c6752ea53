#pragma once

#include "host/asr/timed_word.h"
#include "host/asr/vospel_decoding_setup.h"

#include <map>
#include <span>
#include <string>
#include <vector>

// Fuses a window's transducer words with the bridge reader's written forms, word by word: the transducer decides
// the words, the bridge reader may give their case, punctuation and letters when time overlap, agreement with the
// CTC head, the transducer's confidence or the CTC likelihood of both forms over the bridge reader's frames say so.
class VospelFusion {
public:
    explicit VospelFusion(VospelDecodingSetup setup);

    std::string fusePelAndVos(const std::vector<TimedWord> &pelTdt, const std::vector<TimedWord> &pelCtc,
        const std::vector<TimedWord> &vosWords, std::span<const float> vosLogProbs, std::int64_t vosFrames) const;
    // Natural-log CTC likelihood of the word (any case) over frames [fStart, fEnd); -inf when it cannot be aligned.
    double ctcSpanLogLikelihood(
        const std::string &word, std::span<const float> vosLogProbs, std::int64_t fStart, std::int64_t fEnd) const;

private:
    VospelDecodingSetup m_setup;
    // Lower-case character to the ids of the one-character vos entries that spell it, in id order.
    std::map<std::string, std::vector<std::int64_t>> m_characterIds;
};
