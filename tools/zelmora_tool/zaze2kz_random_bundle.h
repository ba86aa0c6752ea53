#pragma once

// Bundles with random weights, for tests, fuzz seeds and benchmarks. Weights are drawn already rounded to binary16,
// so a loaded model holds exactly the floats of the contents. The output alphabet has the layout the engine relies
// on: the blank, the 42 lowercase Kazakh Cyrillic letters, their 42 capitals, then digits and signs.

#include "app/services/zaze_to_cyrillic/zaze2kz_fp16_table.h"
#include "tools/zelmora_tool/zaze2kz_bundle_contents.h"

#include <QString>
#include <cmath>
#include <random>

struct Zaze2KzBundleShape {
    int inputSymbolCount = 12; // A: padding, unknown, then Arabic-script letters from U+0627
    int extraOutputSymbols = 0; // B = 85 + extraOutputSymbols
    uint32_t embeddingDim = 4;
    uint32_t channelCount = 8;
    uint32_t kernelSize = 5;
    uint32_t headDim = 3;
    std::vector<int32_t> dilations {1, 2};
};

inline const std::u16string &kazakhLowercaseLetters()
{
    static const std::u16string letters = u"аәбвгғдеёжзийкқлмнңоөпрстуұүфхһцчшщъыіьэюя";
    return letters;
}

// The Zaze letter of input symbol i (i >= 2); symbols 0 and 1 are padding and the unknown symbol.
inline char16_t zaze2KzRandomInputLetter(int symbol)
{
    return char16_t(0x0627 + (symbol - 2));
}

inline Zaze2KzBundleContents randomZaze2KzBundle(const Zaze2KzBundleShape &shape, uint32_t seed)
{
    std::mt19937 random(seed);
    auto values = [&](size_t count, float scale, float centre = 0.0f) {
        std::uniform_real_distribution<float> uniform(-scale, scale);
        std::vector<float> out(count);
        for (float &value : out)
            value = decodeFp16(encodeFp16(centre + uniform(random)));
        return out;
    };

    Zaze2KzBundleContents c;
    c.inputAlphabet = std::u16string(u"\u0000\uFFFD", 2);
    for (int i = 2; i < shape.inputSymbolCount; ++i)
        c.inputAlphabet += zaze2KzRandomInputLetter(i);
    const std::u16string &lower = kazakhLowercaseLetters();
    c.outputAlphabet.assign(1, u'_');
    c.outputAlphabet += lower;
    c.outputAlphabet += QString::fromStdU16String(lower).toUpper().toStdU16String();
    const std::u16string extras = u"0123456789-.,!?:;'\"()«»";
    for (int i = 0; i < shape.extraOutputSymbols; ++i)
        c.outputAlphabet += extras[size_t(i) % extras.size()];

    const size_t A = c.inputAlphabet.size(), B = c.outputAlphabet.size();
    const size_t C = shape.embeddingDim, D = shape.channelCount, E = shape.kernelSize, G = shape.headDim;
    c.embeddingDim = shape.embeddingDim;
    c.channelCount = shape.channelCount;
    c.kernelSize = shape.kernelSize;
    c.headDim = shape.headDim;
    c.dilations = shape.dilations;

    const auto fanIn = [](size_t n) { return n == 0 ? 1.0f : float(1.5 / std::sqrt(double(n))); };
    c.embedding = values(A * C, 1.0f);
    c.inputConvWeights = values(D * C * E, fanIn(C * E));
    c.inputConvBias = values(D, 0.2f);
    c.inputProjWeights = values(D * C, fanIn(C));
    c.inputProjBias = values(D, 0.2f);
    c.inputNormGamma = values(D, 0.3f, 1.0f);
    c.inputNormBeta = values(D, 0.2f);
    for (size_t l = 0; l < shape.dilations.size(); ++l) {
        c.layers.push_back({values(D * D * E, fanIn(D * E)), values(D, 0.2f), values(D, 0.3f, 1.0f), values(D, 0.2f)});
    }
    c.headHiddenWeights = values(2 * G * D, fanIn(D));
    c.headHiddenBias = values(2 * G, 0.2f);
    c.headOutputWeights = values(B * G, 2.0f * fanIn(G));
    c.headOutputBias = values(B, 0.5f);
    return c;
}
