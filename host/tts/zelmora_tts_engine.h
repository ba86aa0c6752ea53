#pragma once

#include "host/archive/zelmora_tts_config.h"
#include "host/inference/zelmora_ort_in_memory_session.h"
#include "host/inference/zelmora_ort_tensor.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class ZelmoraORTRunControl;

// Turns one chunk of phoneme tokens into a 16-bit mono WAV clip on the device: a frontend gives conditioning features
// and token durations, a flow model is integrated from seeded noise to a normalised log-mel spectrogram, a vocoder
// gives the samples, which are then trimmed, centred, limited and faded. Built completely or not at all and unchanged
// afterwards; one synthesis at a time (the bridge's serial queue). Only the run control is touched from other threads.
class ZelmoraTtsEngine {
public:
    using Tensors = ZelmoraORTInMemorySession::Tensors;
    // Runs one of the three models: the requested outputs, or the run's error (ZelmoraORTError) thrown.
    using ModelRun = std::function<Tensors(
        const Tensors &inputs, const std::vector<std::string> &outputNames, ZelmoraORTRunControl &control)>;
    struct Models {
        ModelRun frontend;
        ModelRun flow;
        ModelRun vocoder;
    };
    struct Synthesis {
        std::vector<std::uint8_t> wav;
        double durationSec = 0;
        std::int64_t sampleRate = 0;
    };

    // Reads the archive (its digest checked when expectedSha256 is given) and builds the three sessions. Throws the
    // archive reader's ZelmoraTtsError, the JSON library's error or the wrapper's ZelmoraORTError.
    ZelmoraTtsEngine(std::filesystem::path modelURL, const std::optional<std::string> &expectedSha256);
    // The same with the sessions on a given number of threads.
    ZelmoraTtsEngine(std::filesystem::path modelURL, const std::optional<std::string> &expectedSha256,
        std::int32_t intraOpThreads);
    // An engine over models given directly.
    ZelmoraTtsEngine(std::filesystem::path modelURL, ZelmoraTtsConfig config, Models models);

    const std::filesystem::path &modelURL() const { return m_modelURL; }
    const ZelmoraTtsConfig &config() const { return m_config; }

    // Throws ZelmoraTtsError (a message, or cancelled at a check point) or the error of a failed model run. A
    // failed synthesis leaves the engine usable.
    Synthesis synthesizeWav(std::span<const std::int64_t> tokens, std::span<const std::int64_t> stress,
        std::int64_t voiceIndex, float speed, std::optional<std::int64_t> nfeOverride, std::uint64_t seed,
        ZelmoraORTRunControl &control) const;

    // Tensors over plain arrays: the shape is passed on unchecked.
    static ZelmoraORTTensor floatTensor(std::span<const float> values, std::vector<std::int64_t> shape);
    static ZelmoraORTTensor int64Tensor(std::span<const std::int64_t> values, std::vector<std::int64_t> shape);
    // A tensor's bytes read as whole elements; trailing bytes are ignored.
    static std::vector<float> toFloatArray(const ZelmoraORTTensor &tensor);
    static std::vector<std::int64_t> toInt64Array(const ZelmoraORTTensor &tensor);
    // intervals + 1 time points from exactly 0 to exactly 1, bent towards 0 by a negative coefficient (finer steps
    // while the state is still mostly noise) and towards 1 by a positive one.
    static std::vector<float> swayTimeGrid(std::int64_t intervals, float swayCoef);
    // A complete RIFF/WAVE file: 16-bit PCM, one channel. Samples at or above 1 give 32767, the rest are clipped at
    // -1 and rounded half away from zero, so -32768 never appears. Throws std::length_error when the clip or the rate
    // does not fit the header's 32-bit fields.
    static std::vector<std::uint8_t> encodeWav16BitMono(std::span<const float> samples, std::int64_t sampleRate);

private:
    std::filesystem::path m_modelURL;
    ZelmoraTtsConfig m_config;
    Models m_models;
};
