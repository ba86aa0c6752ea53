// The synthesiser's own time around its model runs: everything but the models (noise, the flow tensors, guidance,
// the solver's updates, de-normalisation, trimming, fades and the WAV encoding), measured with models that answer
// at once with outputs of realistic sizes. Printed beside a floor that does only the unavoidable arithmetic over the
// same data, and beside a whole synthesis through the tiny test archive (real runs of tiny models).
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "host/inference/zelmora_ort_run_control.h"
#include "host/tts/split_mix64.h"
#include "host/tts/zelmora_tts_engine.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {
// A chunk of about 60 phonemes: 500 frames of 100 mels, 256-wide conditioning, hop 256 at 24 kHz (5.3 s of audio).
constexpr std::int64_t kTokens = 60;
constexpr std::int64_t kFrames = 500;
constexpr std::int64_t kWidth = 256;
constexpr std::int64_t kMels = 100;
constexpr std::int64_t kHop = 256;
constexpr std::int64_t kSampleRate = 24000;
constexpr std::int64_t kSteps = 16;

using Tensors = ZelmoraTtsEngine::Tensors;

ZelmoraTtsConfig realisticConfig()
{
    ZelmoraTtsConfig config;
    config.sampleRate = kSampleRate;
    config.hopLength = kHop;
    config.vocosMels = kMels;
    config.vocosMelMean = -4.0f;
    config.vocosMelStd = 2.0f;
    config.maxFrames = 2000;
    config.speakers = {"a", "b"};
    config.defaultNfe = 32;
    config.mobileNfe = kSteps;
    config.defaultCfg = 2.0f;
    config.mobileCfg = 1.5f; // guided: batch-2 flow runs
    config.defaultSolver = "euler";
    config.swayCoef = -1.0f;
    return config;
}

std::vector<float> wave(std::size_t count, float scale)
{
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = scale * std::sin(0.001f * float(i));
    return values;
}

// Models that answer with prepared outputs: their cost is a shared pointer copy.
ZelmoraTtsEngine::Models instantModels()
{
    const std::int64_t length = kFrames * kMels;
    Tensors frontend {
        {"cond", ZelmoraTtsEngine::floatTensor(wave(kFrames * kWidth, 0.5f), {1, kFrames, kWidth})},
        {"uncond", ZelmoraTtsEngine::floatTensor(wave(kFrames * kWidth, 0.2f), {1, kFrames, kWidth})},
        {"spk_cond", ZelmoraTtsEngine::floatTensor(wave(kWidth, 1.0f), {1, kWidth})},
        {"uncond_spk", ZelmoraTtsEngine::floatTensor(wave(kWidth, 0.0f), {1, kWidth})},
        {"prior_mel", ZelmoraTtsEngine::floatTensor(wave(length, 0.1f), {1, kFrames, kMels})},
        {"durations", ZelmoraTtsEngine::int64Tensor(std::vector<std::int64_t>(kTokens, 8), {1, kTokens})},
    };
    Tensors flow {{"velocity", ZelmoraTtsEngine::floatTensor(wave(2 * length, 0.3f), {2, kFrames, kMels})}};
    Tensors vocoder {{"audio", ZelmoraTtsEngine::floatTensor(wave(kFrames * kHop, 0.6f), {kFrames * kHop})}};
    return {[frontend](const Tensors &, const std::vector<std::string> &, ZelmoraORTRunControl &) { return frontend; },
        [flow](const Tensors &, const std::vector<std::string> &, ZelmoraORTRunControl &) { return flow; },
        [vocoder](const Tensors &, const std::vector<std::string> &, ZelmoraORTRunControl &) { return vocoder; }};
}

std::vector<std::int64_t> tokens()
{
    std::vector<std::int64_t> values(kTokens, 20);
    values.front() = 1;
    values[kTokens - 2] = 6;
    values.back() = 2;
    return values;
}

void BM_SynthesiserOwnTime(benchmark::State &state)
{
    const ZelmoraTtsEngine engine("/bench/instant.vspl", realisticConfig(), instantModels());
    const std::vector<std::int64_t> ids = tokens();
    const std::vector<std::int64_t> stress(ids.size(), 0);
    ZelmoraORTRunControl control;
    for (auto _ : state) {
        ZelmoraTtsEngine::Synthesis result = engine.synthesizeWav(ids, stress, 0, 1.0f, std::nullopt, 7, control);
        benchmark::DoNotOptimize(result.wav.data());
    }
    state.counters["audioSeconds"] = double(kFrames * kHop) / kSampleRate;
}
BENCHMARK(BM_SynthesiserOwnTime)->Unit(benchmark::kMillisecond);

// The floor: noise, one guidance combine and one update per step, one pass over the samples and their encoding.
void BM_SynthesiserArithmeticFloor(benchmark::State &state)
{
    const std::size_t length = kFrames * kMels;
    const std::vector<float> velocity = wave(2 * length, 0.3f);
    const std::vector<float> samples = wave(kFrames * kHop, 0.6f);
    std::vector<float> x(length);
    std::vector<std::int16_t> pcm(samples.size());
    for (auto _ : state) {
        SplitMix64 {7}.fillGaussian(x);
        for (std::int64_t step = 0; step < kSteps; ++step) {
            for (std::size_t j = 0; j < length; ++j) {
                const float u = velocity[length + j];
                x[j] += (1.0f / kSteps) * (u + 1.5f * (velocity[j] - u));
            }
        }
        for (std::size_t j = 0; j < samples.size(); ++j)
            pcm[j] = std::int16_t(std::lround(samples[j] * 32767.0f));
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(pcm.data());
    }
}
BENCHMARK(BM_SynthesiserArithmeticFloor)->Unit(benchmark::kMillisecond);

// A whole synthesis with real model runs, through the tiny test archive.
void BM_TinyArchiveSynthesis(benchmark::State &state)
{
    const ZelmoraTtsEngine engine(std::string(ZELMORA_BUILD_DIR) + "/test-models/tts_tiny.vspl", std::nullopt);
    const std::vector<std::int64_t> ids {1, 10, 11, 12, 13, 14, 15, 6, 2};
    const std::vector<std::int64_t> stress(ids.size(), 0);
    ZelmoraORTRunControl control;
    for (auto _ : state) {
        ZelmoraTtsEngine::Synthesis result = engine.synthesizeWav(ids, stress, 0, 1.0f, std::nullopt, 7, control);
        benchmark::DoNotOptimize(result.wav.data());
    }
}
BENCHMARK(BM_TinyArchiveSynthesis)->Unit(benchmark::kMillisecond);

// The shipped voice reading a sentence on two threads; timesRealTime (seconds of speech a second) must stay above 2.
void BM_BuiltInVoiceTwoThreads(benchmark::State &state)
{
    const ZelmoraTtsEngine engine(
        std::string(ZELMORA_SOURCE_DIR) + "/assets/offline/tts/model.vspl", std::nullopt, 2);
    const ZelmoraTtsPhonemized phonemes = ZelmoraTtsG2p::phonemize(
        QStringLiteral("Әркім өмір сүруге, бостандыққа және жеке басына тиіспеушілікке құқылы."), {});
    const std::vector<std::int64_t> ids(phonemes.tokenIds().begin(), phonemes.tokenIds().end());
    const std::vector<std::int64_t> stress(phonemes.stress().begin(), phonemes.stress().end());
    ZelmoraORTRunControl control;
    double seconds = 0;
    for (auto _ : state) {
        ZelmoraTtsEngine::Synthesis result = engine.synthesizeWav(ids, stress, 0, 1.0f, std::nullopt, 7, control);
        seconds += result.durationSec;
        benchmark::DoNotOptimize(result.wav.data());
    }
    state.counters["timesRealTime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuiltInVoiceTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
