#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The model parameters the word decoders and the fusion read: both vocabularies, their blank ids, the transducer's
// duration values and the bridge reader's frame length.
struct VospelDecodingSetup {
    std::vector<std::string> vocabPel; // one BPE piece per token id
    std::vector<std::string> vocabVos; // one character (or special token) per id
    std::int64_t pelBlankId = 0;
    std::int64_t vosBlankId = 0;
    std::vector<std::int64_t> tdtDurations {0, 1, 2, 3, 4};
    double vosFrameSec = 0.04;
};
