#pragma once

#include "host/asr/timed_word.h"
#include "host/asr/vospel_decoding_setup.h"

#include <span>
#include <vector>

class VospelTdtNetworks;
class ZelmoraORTRunControl;

// The greedy decoders of one window's model outputs: the pel transducer (token and duration), the pel CTC head and
// the vos bridge reader's characters. Inputs are laid out frame after frame; frame counts beyond the rows present
// are cut to what is there. Only the transducer runs models or can fail.
class VospelWordDecoder {
public:
    static constexpr std::size_t kPelFrameWidth = 512;
    static constexpr double kPelFrameSec = 0.08;
    static constexpr int kMaxSymbolsPerFrame = 10;

    explicit VospelWordDecoder(VospelDecodingSetup setup);

    // Throws "Тану тоқтатылды." when the control is found cancelled before a frame, and the networks' errors.
    std::vector<TimedWord> decodePelTDT(std::span<const float> vecPel, std::int64_t validFrames,
        VospelTdtNetworks &networks, const ZelmoraORTRunControl *control) const;
    std::vector<TimedWord> decodePelCTC(std::span<const float> logProbs, std::int64_t frames) const;
    std::vector<TimedWord> groupBpeTokensIntoWords(const std::vector<std::int64_t> &tokenIds,
        const std::vector<std::int64_t> &frames, const std::vector<double> &probs) const;
    std::vector<TimedWord> decodeVosChars(std::span<const float> logProbs, std::int64_t frames) const;

private:
    VospelDecodingSetup m_setup;
};
