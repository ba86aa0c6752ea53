// Decoding overhead of the speech recogniser per second of audio: everything but the model runs (file decoding and
// resampling, window cutting, tensor packing, the transducer's loop around its networks, the CTC decoders, fusion
// and polishing), against the model runs themselves, with the recognition models scaled to a real recogniser's
// work (tools/make_test_asr_fixtures.py --bench). Target: overhead under 5 % of the model time. The whole
// transcription of the same file is measured beside it, so the two figures can be compared.
#include "host/archive/vspl_archive_reader.h"
#include "host/asr/audio_file_decoder.h"
#include "host/asr/vospel_asr_engine.h"
#include "host/asr/vospel_fusion.h"
#include "host/asr/vospel_knowledge_pack.h"
#include "host/asr/vospel_ort_tdt_networks.h"
#include "host/asr/vospel_word_decoder.h"
#include "host/inference/zelmora_ort_in_memory_session.h"
#include "host/inference/zelmora_ort_run_control.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
using Tensors = ZelmoraORTInMemorySession::Tensors;

// Both files are produced by a build target, not kept with the sources; fixturesPresent() checks
// for them before anything is loaded.
const std::filesystem::path kArchive = std::filesystem::path(ZELMORA_BUILD_DIR) / "test-models/asr/bench.vspl";
const std::filesystem::path kAudio = std::filesystem::path(ZELMORA_BUILD_DIR) / "test-models/asr/bench_speech.mp4";

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Adds the time spent inside the networks to a model clock.
class TimedNetworks : public VospelTdtNetworks {
public:
    // Keeps references only, so the wrapped networks and the caller's counter must outlive this
    // object. Time is added to the counter, never reset, so one counter can collect a whole
    // benchmark.
    TimedNetworks(VospelTdtNetworks &inner, double &modelSeconds)
        : m_inner(inner)
        , m_modelSeconds(modelSeconds)
    {
    }
    // predict and joint pass their arguments and results through unchanged; only the wall time
    // around the inner call is recorded, so the decoder behaves as it does with the bare networks.
    PredictionState predict(std::int64_t token, const std::vector<float> &h, const std::vector<float> &c) override
    {
        const Clock::time_point start = Clock::now();
        PredictionState state = m_inner.predict(token, h, c);
        m_modelSeconds += secondsSince(start);
        return state;
    }
    std::vector<float> joint(std::span<const float> encoderFrame, const std::vector<float> &dec) override
    {
        const Clock::time_point start = Clock::now();
        std::vector<float> logits = m_inner.joint(encoderFrame, dec);
        m_modelSeconds += secondsSince(start);
        return logits;
    }

private:
    VospelTdtNetworks &m_inner;
    double &m_modelSeconds;
};

// The recogniser's parts, loaded the way the engine loads them, so each step of a window can be timed.
struct Recogniser {
    // Reads the archive once, outside the timed loop. The setup has to be filled completely,
    // vocabularies included, before the decoder and the fusion are constructed from it at the end.
    Recogniser()
    {
        const VsplArchiveReader reader(kArchive, std::nullopt);
        // The encoder and the bridge run once per window and share out their work over several
        // threads; the prediction and joint networks are called from the transducer's loop and get
        // one thread.
        const std::int32_t threads = VospelAsrEngine::largeModelThreads(sysconf(_SC_NPROCESSORS_ONLN));
        encoder = reader.loadInMemorySession("pel_encoder.onnx", threads);
        prediction = reader.loadInMemorySession("pel_tdt_decoder.onnx", 1);
        joint = reader.loadInMemorySession("pel_tdt_joint.onnx", 1);
        bridge = reader.loadInMemorySession("vos_bridge_reader.onnx", threads);
        const VsplHeader &header = reader.header();
        windowSamples = header.windowSamples;
        setup.pelBlankId = header.pelBlankId;
        setup.vosBlankId = header.vosBlankId;
        setup.tdtDurations = header.tdtDurationsOrDefault();
        setup.vosFrameSec = header.vosFrameSeconds();
        // Pairs an archive entry with the list it fills; both entries are JSON arrays of strings.
        for (auto [name, vocabulary] :
            {std::pair {"vocab_pel.json", &setup.vocabPel}, {"vocab_vos.json", &setup.vocabVos}}) {
            const std::vector<std::uint8_t> bytes = reader.readEntryData(name);
            *vocabulary = nlohmann::json::parse(bytes.begin(), bytes.end()).get<std::vector<std::string>>();
        }
        pack.emplace(reader.readEntryData("knowledge_pack.json"));
        decoder.emplace(setup);
        fusion.emplace(setup);
    }

    // The single path for encoder and bridge runs, so their time lands in modelSeconds. The names
    // choose which outputs come back. The time is added before the result is checked, and a failed
    // run is thrown as the error the session filled in.
    Tensors run(const ZelmoraORTInMemorySession &session, const Tensors &inputs, const std::vector<std::string> &names,
        double &modelSeconds)
    {
        ZelmoraORTError error;
        const Clock::time_point start = Clock::now();
        std::optional<Tensors> outputs = session.runWithInputs(inputs, names, &control, &error);
        modelSeconds += secondsSince(start);
        if (!outputs)
            throw error;
        return std::move(*outputs);
    }

    // One window as the engine recognises it, with the model runs timed apart.
    std::string window(std::span<const float> samples, double &modelSeconds)
    {
        // The tensor has the fixed shape 1 x windowSamples, so a shorter window is padded with
        // zeros at its end. The samples must not be longer than windowSamples, or the copy would
        // run past the buffer.
        auto audio = std::make_shared<ZelmoraORTTensor::Bytes>(std::size_t(windowSamples) * sizeof(float), 0);
        std::memcpy(audio->data(), samples.data(), samples.size() * sizeof(float));
        // The count of real samples, which lets the encoder tell speech from padding.
        const std::int64_t length[] = {std::int64_t(samples.size())};
        const Tensors encoded = run(encoder,
            {{"audio", ZelmoraORTTensor::floatTensorWithData(audio, {1, windowSamples})},
                {"length", ZelmoraORTTensor::fromInt64s(length, {1})}},
            {"pel_ctc_log_probs", "encoded_length", "vec_pel", "h_mid"}, modelSeconds);
        const std::int64_t frames = encoded.at("encoded_length").int64Values().at(0);
        // Built anew per window around the shared sessions; the wrapper adds the network time of
        // the decoder's loop to the same counter as the encoder run.
        VospelOrtTdtNetworks networks(prediction, joint, &control);
        TimedNetworks timed(networks, modelSeconds);
        // Started before the conversion to floats, so that copy counts as part of the transducer's
        // loop.
        Clock::time_point t0 = Clock::now();
        const std::vector<float> vec = VospelAsrEngine::toFloatArray(encoded.at("vec_pel").data());
        const double modelBefore = modelSeconds;
        const std::vector<TimedWord> tdt = decoder->decodePelTDT(vec, frames, timed, &control);
        // The networks run inside the decoder's loop, so their time is taken out again. If the
        // step took 0.050 s and modelSeconds rose from 2.000 to 2.040, the loop itself is charged
        // 0.010 s.
        stages.transducerLoop += secondsSince(t0) - (modelSeconds - modelBefore);
        t0 = Clock::now();
        const std::vector<TimedWord> ctc
            = decoder->decodePelCTC(VospelAsrEngine::toFloatArray(encoded.at("pel_ctc_log_probs").data()), frames);
        stages.ctc += secondsSince(t0);
        // The second model works on the encoder's own outputs, not on audio: the middle layer,
        // vec_pel passed as h_top, and the frame count.
        const Tensors read = run(bridge,
            {{"h_mid", encoded.at("h_mid")}, {"h_top", encoded.at("vec_pel")},
                {"pel_lengths", encoded.at("encoded_length")}},
            {"vos_log_probs", "vos_lengths"}, modelSeconds);
        const std::int64_t vosFrames = read.at("vos_lengths").int64Values().at(0);
        // Converted before the clock is restarted, so this copy belongs to no stage. The stages
        // therefore do not add up to the whole overhead, which is measured separately.
        const std::vector<float> vos = VospelAsrEngine::toFloatArray(read.at("vos_log_probs").data());
        t0 = Clock::now();
        const std::vector<TimedWord> vosWords = decoder->decodeVosChars(vos, vosFrames);
        stages.characters += secondsSince(t0);
        t0 = Clock::now();
        // Combines three readings of the window, the transducer's words, the CTC words and the
        // character words, and also takes the raw character scores.
        std::string fused = fusion->fusePelAndVos(tdt, ctc, vosWords, vos, vosFrames);
        stages.fusion += secondsSince(t0);
        t0 = Clock::now();
        std::string out = pack->polish(fused, {});
        stages.polishing += secondsSince(t0);
        // Counts the transducer's words alone, before fusion, so it can differ from the words in
        // the returned text.
        stages.words += double(tdt.size());
        return out;
    }

    // Seconds spent in each step outside the model runs, and the words decoded.
    struct {
        // Loop time with the prediction and joint networks subtracted.
        double transducerLoop = 0;
        double ctc = 0;
        double characters = 0;
        double fusion = 0;
        double polishing = 0;
        double words = 0;
    } stages;
    // Handed by pointer to the model runs and the networks. Members are destroyed in reverse
    // order, so it outlives the sessions declared after it.
    ZelmoraORTRunControl control;
    ZelmoraORTInMemorySession encoder;
    ZelmoraORTInMemorySession prediction;
    ZelmoraORTInMemorySession joint;
    ZelmoraORTInMemorySession bridge;
    std::int64_t windowSamples = 0;
    VospelDecodingSetup setup;
    // Optional because these three have no value until the constructor has read the data they are
    // built from.
    std::optional<VospelKnowledgePack> pack;
    std::optional<VospelWordDecoder> decoder;
    std::optional<VospelFusion> fusion;
};

// Marks the benchmark as failed when either file is absent, so the caller only has to return.
bool fixturesPresent(benchmark::State &state)
{
    if (std::filesystem::exists(kArchive) && std::filesystem::exists(kAudio))
        return true;
    state.SkipWithError("the benchmark archive or audio is missing: build the zelmora_bench_asr_archive target");
    return false;
}

void BM_RecogniserOverheadPerAudioSecond(benchmark::State &state)
{
    if (!fixturesPresent(state))
        return;
    Recogniser recogniser;
    {
        // Warm up first: codec and Unicode data load on first use, not per second of audio.
        double ignored = 0;
        // The file must hold at least one full window, as first() requires that many samples.
        const std::vector<float> samples = AudioFileDecoder::decodeTo16kMono(kAudio, {});
        recogniser.window(std::span(samples).first(std::size_t(recogniser.windowSamples)), ignored);
        // Clears what the warm-up added to the stages; its model time went to a variable that is
        // dropped.
        recogniser.stages = decltype(recogniser.stages) {};
    }
    // Sums over all iterations. Seconds of work are divided by seconds of audio at the end, so the
    // number of iterations cancels out.
    double modelSeconds = 0;
    double totalSeconds = 0;
    double audioSeconds = 0;
    double fileSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // Inside the total as well as in fileSeconds, so reading the file counts as overhead.
        const std::vector<float> samples = AudioFileDecoder::decodeTo16kMono(kAudio, {});
        fileSeconds += secondsSince(start);
        std::int64_t p = 0;
        const auto count = std::int64_t(samples.size());
        while (p < count) {
            const std::int64_t remaining = count - p;
            // Cuts long audio at a pause and takes the rest whole once it fits. With 250,000
            // samples, a window of 100,000 and pauses found at lengths 90,000 and 95,000, the
            // pieces are 90,000, 95,000 and 65,000. The length must be above zero or the loop
            // would not advance.
            const std::int64_t length = recogniser.windowSamples < remaining
                ? VospelAsrEngine::findPauseBoundary(samples, p, recogniser.windowSamples)
                : remaining;
            const std::span<const float> window = std::span(samples).subspan(std::size_t(p), std::size_t(length));
            double energy = 0;
            for (const float sample : window)
                energy += double(sample) * sample;
            // Windows that are too short or too quiet are not recognised, but p still moves past
            // them and their length stays in audioSeconds. The loudness is the root mean square:
            // samples of a constant 0.1 give 0.1.
            if (length >= VospelAsrEngine::kMinWindowSamples
                && std::sqrt(energy / double(length)) >= VospelAsrEngine::kSilenceRms)
                benchmark::DoNotOptimize(recogniser.window(window, modelSeconds));
            p += length;
        }
        // Also covers the pause search and the loudness sum, which have no stage of their own.
        totalSeconds += secondsSince(start);
        audioSeconds += double(count) / VospelAsrEngine::kSampleRate;
    }
    // What remains of the wall time after the model runs. With 12 s in total, 11.5 s in models and
    // 60 s of audio, the overhead is 0.5 s: 8.3 ms per audio second and 4.3 % of the model time.
    const double overheadSeconds = totalSeconds - modelSeconds;
    state.counters["model_ms_per_audio_s"] = 1000 * modelSeconds / audioSeconds;
    state.counters["overhead_ms_per_audio_s"] = 1000 * overheadSeconds / audioSeconds;
    const auto perAudioSecond = [&](double seconds) { return 1000 * seconds / audioSeconds; };
    state.counters["transducer_loop_ms_per_audio_s"] = perAudioSecond(recogniser.stages.transducerLoop);
    state.counters["ctc_ms_per_audio_s"] = perAudioSecond(recogniser.stages.ctc);
    state.counters["characters_ms_per_audio_s"] = perAudioSecond(recogniser.stages.characters);
    state.counters["fusion_ms_per_audio_s"] = perAudioSecond(recogniser.stages.fusion);
    state.counters["polishing_ms_per_audio_s"] = perAudioSecond(recogniser.stages.polishing);
    state.counters["words_per_audio_s"] = recogniser.stages.words / audioSeconds;
    // Already part of the overhead figure, shown separately; do not add the two.
    state.counters["file_decoding_ms_per_audio_s"] = 1000 * fileSeconds / audioSeconds;
    state.counters["overhead_pct_of_model"] = 100 * overheadSeconds / modelSeconds;
}
// Wall time, since the large models may use several threads and the calling thread's CPU time
// would miss part of their work.
BENCHMARK(BM_RecogniserOverheadPerAudioSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TranscribePerAudioSecond(benchmark::State &state)
{
    if (!fixturesPresent(state))
        return;
    // Loading the engine stays outside the loop, so the figure is transcription alone, file
    // decoding included.
    VospelAsrEngine engine(kArchive, std::nullopt, std::make_shared<ZelmoraORTRunControl>());
    double seconds = 0;
    double audioSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const EncodableMap result = engine.transcribe(kAudio, {}, {}, {});
        seconds += secondsSince(start);
        // The divisor is the duration in the engine's own result, in seconds, not a count of
        // samples made here.
        audioSeconds += *result.at(EncodableValue("duration")).getIf<double>();
    }
    state.counters["ms_per_audio_s"] = 1000 * seconds / audioSeconds;
}
BENCHMARK(BM_TranscribePerAudioSecond)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

namespace {
// The time the library reports is the measurement here; the counter only gives the audio length to
// set it against. The sum is divided by the iterations, so it is the length of one file.
void BM_FileDecodingPerAudioSecond(benchmark::State &state)
{
    if (!fixturesPresent(state))
        return;
    double audioSeconds = 0;
    for (auto _ : state)
        audioSeconds += double(AudioFileDecoder::decodeTo16kMono(kAudio, {}).size()) / VospelAsrEngine::kSampleRate;
    state.counters["audio_s"] = audioSeconds / double(state.iterations());
}
BENCHMARK(BM_FileDecodingPerAudioSecond)->Unit(benchmark::kMillisecond);
} // namespace
// Supplies main, so this program takes the library's usual command-line flags and prints no
// summary of its own.
BENCHMARK_MAIN();
