#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// The read-only tables of a Zaze-to-Cyrillic model bundle: the alphabets and their lookup tables, the network's
// weights decoded to floats (matrices in panels of eight output rows) and the lexicon in flat arrays.
// A loaded model satisfies: inputSymbolCount >= 2, outputSymbolCount >= 85, channelCount a multiple of 8,
// kernelSize >= 1, every dilation >= 1, every posting a word index, word offsets and lengths inside the text.
struct Zaze2KzModel {
    static constexpr int kUnknownInputSymbol = 1;
    static constexpr int kInputTableSize = 2048;
    static constexpr int kOutputTableSize = 1280;

    struct CodeSymbol {
        char16_t code;
        int32_t symbol;
    };

    int inputSymbolCount = 0; // A
    int outputSymbolCount = 0; // B, the CTC blank (symbol 0) included
    int embeddingDim = 0; // C
    int channelCount = 0; // D
    int kernelSize = 0; // E
    int layerCount = 0; // F
    int headDim = 0; // G
    std::vector<int32_t> dilations; // F entries

    // Input symbol by code unit: a table for code units below kInputTableSize (1, the unknown symbol, for those not
    // listed) and every listed code unit sorted; a code unit listed twice keeps the later symbol.
    std::vector<int32_t> inputIndexTable;
    std::vector<CodeSymbol> inputIndexByCode;
    // Output code unit of every symbol, the blank's included.
    std::vector<char16_t> outputSymbols;
    // Output symbol by code unit for symbols 1 .. B - 1 (the blank is never entered), sorted; and a table for code
    // units below kOutputTableSize, 0 when absent.
    std::vector<CodeSymbol> outputIndexByCode;
    std::vector<int32_t> outputIndexTable;
    // For code units below kOutputTableSize: the symbol of the first code unit of the character's upper-case form
    // when the alphabet has it, else outputIndexTable.
    std::vector<int32_t> outputUpperIndexTable;

    // The input symbol of a character: unknown characters are symbol 1.
    int inputSymbol(char16_t code) const
    {
        if (code < kInputTableSize)
            return inputIndexTable[code];
        return find(inputIndexByCode, code, kUnknownInputSymbol);
    }
    // The output symbol of a character, 0 when the alphabet has none.
    int outputSymbol(char16_t code) const
    {
        if (code < kOutputTableSize)
            return outputIndexTable[code];
        return find(outputIndexByCode, code, 0);
    }
    static int find(const std::vector<CodeSymbol> &sorted, char16_t code, int absent)
    {
        const auto it = std::lower_bound(
            sorted.begin(), sorted.end(), code, [](const CodeSymbol &entry, char16_t c) { return entry.code < c; });
        return it != sorted.end() && it->code == code ? it->symbol : absent;
    }

    std::vector<float> embedding; // A x C, flat
    std::vector<float> inputConvWeights; // D x C x E, convolution panels
    std::vector<float> inputConvBias; // D
    std::vector<float> inputProjWeights; // D x C, linear panels
    std::vector<float> inputProjBias; // D
    std::vector<float> inputNormGamma; // D
    std::vector<float> inputNormBeta; // D
    std::vector<std::vector<float>> layerConvWeights; // per layer D x D x E, convolution panels
    std::vector<std::vector<float>> layerConvBias; // per layer D
    std::vector<std::vector<float>> layerNormGamma; // per layer D
    std::vector<std::vector<float>> layerNormBeta; // per layer D
    std::vector<float> headHiddenWeights; // 2G x D, linear panels
    std::vector<float> headHiddenBias; // 2G
    std::vector<float> headOutputWeights; // B x G, linear panels
    std::vector<float> headOutputBias; // B

    // Lexicon: word i is lexiconText[lexiconOffsets[i] .. + lexiconLengths[i]), lowercase Cyrillic in UTF-8.
    int lexiconWordCount = 0;
    std::vector<uint8_t> lexiconText;
    std::vector<uint32_t> lexiconOffsets;
    std::vector<uint8_t> lexiconLengths;
    std::vector<uint8_t> lexiconCasingClass;
    std::vector<uint8_t> lexiconFrequencyClass;

    // Zaze skeleton index: sorted 64-bit keys split in halves; key i lists
    // skeletonPostings[skeletonPostingStart[i] .. + skeletonPostingCount[i]).
    std::vector<uint32_t> skeletonKeyLow;
    std::vector<uint32_t> skeletonKeyHigh;
    std::vector<uint16_t> skeletonPostingCount;
    std::vector<uint32_t> skeletonPostingStart;
    std::vector<int32_t> skeletonPostings;

    // Sorted packed pair keys (first id x 2^20 + second id).
    std::vector<int64_t> bigramKeys;
    std::vector<uint8_t> bigramStrength; // parallel to bigramKeys
    std::vector<int64_t> capitaliseAfterPairs;
    std::vector<int64_t> capitaliseBeforePairs;
};
