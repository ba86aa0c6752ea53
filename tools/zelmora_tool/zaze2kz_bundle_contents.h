#pragma once

// What a Zaze-to-Cyrillic model bundle holds, in the units a trainer produces: float tensors in file order and the
// lexicon tables. zaze2kz_bundle_writer.h turns it into bundle bytes.

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Zaze2KzBundleContents {
    struct Layer {
        std::vector<float> convWeights; // D x D x E
        std::vector<float> convBias; // D
        std::vector<float> normGamma; // D
        std::vector<float> normBeta; // D
    };
    struct Word {
        std::string text; // lowercase Cyrillic, UTF-8, at most 255 bytes
        uint8_t casingClass = 0;
        uint8_t frequencyClass = 0;
    };
    struct Skeleton {
        uint64_t key = 0;
        std::vector<int32_t> postings; // lexicon ids, at most 65,535
    };

    uint32_t version = 2;
    std::u16string inputAlphabet; // A code units; symbol 1 is the unknown symbol
    std::u16string outputAlphabet; // B code units; symbol 0 is the CTC blank
    uint32_t embeddingDim = 0; // C
    uint32_t channelCount = 0; // D
    uint32_t kernelSize = 0; // E
    uint32_t headDim = 0; // G
    std::vector<int32_t> dilations; // F entries, one per layer

    // Tensors in file order, row-major in the shapes noted.
    std::vector<float> embedding; // A x C
    std::vector<float> inputConvWeights; // D x C x E
    std::vector<float> inputConvBias; // D
    std::vector<float> inputProjWeights; // D x C
    std::vector<float> inputProjBias; // D
    std::vector<float> inputNormGamma; // D
    std::vector<float> inputNormBeta; // D
    std::vector<Layer> layers; // F
    std::vector<float> headHiddenWeights; // 2G x D
    std::vector<float> headHiddenBias; // 2G
    std::vector<float> headOutputWeights; // B x G
    std::vector<float> headOutputBias; // B

    std::vector<Word> words; // sorted by UTF-8 bytes
    std::vector<Skeleton> skeletons; // sorted by key, keys distinct
    std::vector<std::pair<uint64_t, uint8_t>> bigrams; // sorted packed keys and their strengths
    std::vector<uint64_t> capitaliseAfterPairs; // sorted packed keys
    std::vector<uint64_t> capitaliseBeforePairs; // sorted packed keys
};

// The key of a pair of lexicon ids, as the bigram and capitalisation lists store them.
inline uint64_t packZaze2KzPairKey(uint32_t first, uint32_t second)
{
    return uint64_t(first) << 20 | second;
}

// Nearest binary16 value of a float (ties to even); overflow gives infinity, NaN stays NaN.
inline uint16_t encodeFp16(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint16_t sign = uint16_t(bits >> 16 & 0x8000);
    const uint32_t exponent = bits >> 23 & 0xFF;
    uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent == 0xFF)
        return uint16_t(sign | 0x7C00 | (mantissa ? 0x200 : 0));
    const int e = int(exponent) - 127 + 15;
    if (e >= 31)
        return uint16_t(sign | 0x7C00);
    if (e <= 0) {
        if (e < -10)
            return sign; // below half the smallest subnormal
        mantissa |= 0x800000;
        const int shift = 14 - e;
        uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1);
        const uint32_t midpoint = 1u << (shift - 1);
        if (rest > midpoint || (rest == midpoint && (half & 1)))
            ++half;
        return uint16_t(sign | half);
    }
    uint32_t half = uint32_t(e) << 10 | mantissa >> 13;
    const uint32_t rest = mantissa & 0x1FFF;
    if (rest > 0x1000 || (rest == 0x1000 && (half & 1)))
        ++half; // may carry into the exponent, up to infinity
    return uint16_t(sign | half);
}
