// Encoder time per character of the Zaze-to-Cyrillic engine on a random bundle of production-like size, next to a
// plain scalar evaluation of the same convolutions (file-order weights, no panels) as the peer. No Kazakh text is
// needed: the encoder's cost depends on window and range lengths only.
#include "app/services/zaze_to_cyrillic/zaze2kz_bundle_reader.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_engine.h"
#include "tools/zelmora_tool/zaze2kz_bundle_writer.h"
#include "tools/zelmora_tool/zaze2kz_random_bundle.h"

#include <benchmark/benchmark.h>
#include <random>

namespace {
// Keep this a multiple of 8, because the whole-window benchmark walks it in spans of 8 (12 spans
// for 96).
constexpr int kWindow = 96;

Zaze2KzBundleShape benchShape()
{
    Zaze2KzBundleShape shape;
    shape.inputSymbolCount = 48;
    shape.extraOutputSymbols = 15;
    shape.embeddingDim = 64;
    shape.channelCount = 256;
    shape.kernelSize = 5;
    shape.headDim = 128;
    // With kernel size 5 a layer reaches two dilations to each side, so the six layers together
    // reach 2*(1+2+4+8+1+2) = 36 positions each way.
    shape.dilations = {1, 2, 4, 8, 1, 2};
    return shape;
}

const Zaze2KzBundleContents &benchContents()
{
    // Built on the first call and then shared, so the encoder, the scalar peer and the decoders
    // all work on the same weights.
    static const Zaze2KzBundleContents contents = randomZaze2KzBundle(benchShape(), 42);
    return contents;
}

QString benchText()
{
    // The fixed seed repeats the same text on every call. Symbols are drawn from 2 to 47, both
    // included; 0 and 1 are never asked for.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> symbol(2, benchShape().inputSymbolCount - 1);
    QString text;
    for (int i = 0; i < kWindow; ++i)
        text += QChar(zaze2KzRandomInputLetter(symbol(random)));
    return text;
}

// Every position of the window is a word character: the encoder's worst case.
void BM_EncoderWholeWindow(benchmark::State &state)
{
    // The contents are written as a bundle and read back through the normal reader, outside the
    // timed loop.
    Zaze2KzCtcEngine engine(Zaze2KzBundleReader::readModel(writeZaze2KzBundle(benchContents())));
    const QString text = benchText();
    const std::vector<int> starts {0}, ends {kWindow};
    for (auto _ : state) {
        // One encoding serves all the spans that follow, and it has to come first because they are
        // computed from its states. Ends are exclusive: {0} and {96} cover the whole window.
        engine.encoder().encodeWindowStates(text, 0, kWindow, starts, ends);
        for (int w = 0; w < kWindow; w += 8) {
            engine.encoder().computeWordSpanLogProbs(w, 8);
            benchmark::DoNotOptimize(engine.encoder().logProbRows().data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kWindow);
    // Rate and invert together turn characters per second into seconds per character: 100
    // iterations in 0.96 s are 9600 characters, 10000 a second, shown as 100 us.
    state.counters["time_per_char"] = benchmark::Counter(
        double(state.iterations()) * kWindow, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EncoderWholeWindow)->Unit(benchmark::kMicrosecond);

// Three six-letter words in the window, as the conversion pipeline asks for them: only their spans are computed.
void BM_EncoderThreeWords(benchmark::State &state)
{
    Zaze2KzCtcEngine engine(Zaze2KzBundleReader::readModel(writeZaze2KzBundle(benchContents())));
    const QString text = benchText();
    // Each pair spans six letters (26 - 20), with 19 letters between words. The 6 passed below and
    // the 18 in the counters (3 words of 6) must change along with these.
    const std::vector<int> starts {20, 45, 70}, ends {26, 51, 76};
    for (auto _ : state) {
        engine.encoder().encodeWindowStates(text, 0, kWindow, starts, ends);
        for (size_t r = 0; r < starts.size(); ++r) {
            engine.encoder().computeWordSpanLogProbs(starts[r], 6);
            benchmark::DoNotOptimize(engine.encoder().logProbRows().data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 18);
    state.counters["time_per_word_char"] = benchmark::Counter(
        double(state.iterations()) * 18, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EncoderThreeWords)->Unit(benchmark::kMicrosecond);

// Peer: the residual convolutions of the whole window written as plain loops over file-order weights.
void BM_PlainScalarConvolutionsPeer(benchmark::State &state)
{
    const Zaze2KzBundleContents &c = benchContents();
    const int D = int(c.channelCount), E = int(c.kernelSize), T = kWindow;
    std::vector<float> x(size_t(T) * size_t(D), 0.5f), y(x.size());
    for (auto _ : state) {
        for (size_t l = 0; l < c.layers.size(); ++l) {
            const std::vector<float> &w = c.layers[l].convWeights;
            // Centres the kernel on p: with dilation 8 the offset is 16, so q takes p-16, p-8, p,
            // p+8 and p+16.
            const int offset = c.dilations[l] * (E - 1) / 2;
            for (int p = 0; p < T; ++p) {
                for (int j = 0; j < D; ++j) {
                    float sum = c.layers[l].convBias[size_t(j)];
                    for (int m = 0; m < E; ++m) {
                        const int q = p + c.dilations[l] * m - offset;
                        // Skipping positions outside the window has the same effect as padding it
                        // with zeros.
                        if (q < 0 || q >= T)
                            continue;
                        // Weights are ordered by output channel, input channel, then kernel tap.
                        // An inner position costs 256*256*5 = 327680 multiply-adds in each layer.
                        for (int k = 0; k < D; ++k)
                            sum += w[(size_t(j) * size_t(D) + size_t(k)) * size_t(E) + size_t(m)]
                                * x[size_t(q) * size_t(D) + size_t(k)];
                    }
                    // The result goes to a separate buffer because later positions still read the
                    // old x. The swap after the layer makes it the next layer's input.
                    y[size_t(p) * size_t(D) + size_t(j)] = x[size_t(p) * size_t(D) + size_t(j)] + sum;
                }
            }
            std::swap(x, y);
        }
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * kWindow);
    state.counters["time_per_char"] = benchmark::Counter(
        double(state.iterations()) * kWindow, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainScalarConvolutionsPeer)->Unit(benchmark::kMicrosecond);

void BM_CtcScoreOfACandidate(benchmark::State &state)
{
    Zaze2KzCtcEngine engine(Zaze2KzBundleReader::readModel(writeZaze2KzBundle(benchContents())));
    const QString text = benchText();
    const std::vector<int> starts {20}, ends {28};
    // Encoding and rows are prepared once, so the loop times the scoring alone.
    engine.encoder().encodeWindowStates(text, 0, kWindow, starts, ends);
    engine.encoder().computeWordSpanLogProbs(20, 8);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            engine.ctc().computeCaseInsensitiveCtcLogProb(engine.encoder().logProbRows(), 16, u"қазақстан"));
}
BENCHMARK(BM_CtcScoreOfACandidate);

void BM_PrefixBeamOfAWord(benchmark::State &state)
{
    Zaze2KzCtcEngine engine(Zaze2KzBundleReader::readModel(writeZaze2KzBundle(benchContents())));
    const QString text = benchText();
    const std::vector<int> starts {20}, ends {28};
    // The same span as in the candidate scoring above, so the two decoder timings refer to the
    // same 16 rows.
    engine.encoder().encodeWindowStates(text, 0, kWindow, starts, ends);
    engine.encoder().computeWordSpanLogProbs(20, 8);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.ctc().decodeCtcPrefixBeam(engine.encoder().logProbRows(), 16));
}
BENCHMARK(BM_PrefixBeamOfAWord)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
