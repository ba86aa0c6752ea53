/*
 * Turns token and stress ids into a 16-bit mono WAV clip by running three models in turn: a
 * frontend that yields conditioning and durations, a flow integrated over time from seeded noise,
 * and a vocoder that turns the resulting mel frames into samples. synthesizeWav drives this path;
 * the helpers choose the step count and guidance, then trim, level and fade the sound. One run
 * control goes to the model runs and is polled between stages, and cancellation leaves by
 * exception.
 */
#include "host/tts/zelmora_tts_engine.h"

#include "host/archive/zelmora_tts_error.h"
#include "host/archive/zelmora_tts_model.h"
#include "host/inference/zelmora_ort_run_control.h"
#include "host/tts/split_mix64.h"
#include "host/tts/zelmora_tts_texts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {
using Tensors = ZelmoraTtsEngine::Tensors;

// One unit in the last place below the floats nearest to pi/2 and pi: the grid and the fades are defined with these.
const float kHalfPiBelow = std::bit_cast<float>(0x3FC90FDAu);
const float kPiBelow = std::bit_cast<float>(0x40490FDAu);

constexpr std::int64_t kBos = 1;
constexpr std::int64_t kEos = 2;

bool isFinalPunctuation(std::int64_t token)
{
    return token == 6 || token == 7 || token == 8 || token == 16; // ".", "?", "!", "…"
}

void checkCancelled(const ZelmoraORTRunControl &control)
{
    if (control.isCancelled())
        throw ZelmoraTtsError::cancelled();
}

// Wraps one session as a ModelRun that throws the session's error instead of returning an empty
// optional. The session is captured by reference, so it must belong to the model passed with it.
ZelmoraTtsEngine::ModelRun runOf(std::shared_ptr<const ZelmoraTtsModel> model, const ZelmoraORTInMemorySession &session)
{
    // The captured model keeps the session alive as long as the engine holds this run.
    return [model = std::move(model), &session](
               const Tensors &inputs, const std::vector<std::string> &outputNames, ZelmoraORTRunControl &control) {
        ZelmoraORTError error;
        std::optional<Tensors> outputs = session.runWithInputs(inputs, outputNames, &control, &error);
        if (!outputs)
            throw error;
        // Moves the tensors out of the optional; returning *outputs by itself would copy the map.
        return std::move(*outputs);
    };
}

// The three runs share ownership of one model, which is released when the last of them goes.
ZelmoraTtsEngine::Models modelsOf(std::shared_ptr<const ZelmoraTtsModel> model)
{
    return {
        runOf(model, model->frontendSession), runOf(model, model->flowSession), runOf(model, model->vocoderSession)};
}

// Number of intervals in the time grid. The step count is capped at 32, and anything below 5
// becomes 4. The midpoint solver evaluates the flow twice per interval, so it gets half as many:
// 10 steps give 10 intervals, or 5 with midpoint; 7 steps with midpoint give 3 intervals and so 6
// evaluations.
std::int64_t flowIntervals(const ZelmoraTtsConfig &config, std::optional<std::int64_t> nfeOverride)
{
    std::int64_t steps = nfeOverride ? *nfeOverride : config.effectiveMobileNfe();
    steps = std::min<std::int64_t>(steps, 32);
    if (steps < 5)
        steps = 4;
    return config.isMidpointSolver() ? steps / 2 : steps;
}

// Picks the guidance strength; a residual flow always gets 1, which means unguided. Otherwise the
// mobile scale, if configured, holds unless an override reaches defaultNfe: with a defaultNfe of
// 16, an override of 8 takes mobileCfg and one of 16 takes defaultCfg.
float guidanceScale(const ZelmoraTtsConfig &config, std::optional<std::int64_t> nfeOverride)
{
    if (config.residualFlow)
        return 1.0f;
    if (config.mobileCfg && (!nfeOverride || *nfeOverride < config.defaultNfe))
        return *config.mobileCfg;
    return config.defaultCfg;
}

// The pointer leads into the map, so it is valid only while that map lives; null means the model
// returned no such output.
const ZelmoraORTTensor *find(const Tensors &tensors, const char *name)
{
    const auto it = tensors.find(name);
    return it == tensors.end() ? nullptr : &it->second;
}

// Lays the first count values of both vectors end to end as the two rows of a guided batch. Both
// must hold at least count values; synthesizeWav checks this first.
std::vector<float> concatenated(const std::vector<float> &first, const std::vector<float> &second, std::size_t count)
{
    std::vector<float> both(first.begin(), first.begin() + count);
    both.insert(both.end(), second.begin(), second.begin() + count);
    return both;
}

// Cuts the silence the durations predict before the first and after the last spoken token, unless that would leave
// four frames or less.
void trimByDurations(std::vector<float> &audio, std::span<const std::int64_t> tokens,
    const std::vector<std::int64_t> &durations, std::int64_t hopLength, bool finalPunctuation)
{
    const std::size_t n = tokens.size();
    // Durations that do not pair up with the tokens cannot say where silence lies, and under three
    // tokens there is no speech between two boundary tokens.
    if (durations.size() != n || n < 3)
        return;
    using Wide = __int128; // durations and the hop come from the model: no product or sum of them may wrap
    const Wide count = static_cast<Wide>(audio.size());
    // Any of the three beyond the clip's length leaves nothing to keep; capped there, the products stay far inside
    // the range.
    const Wide hop = std::min<Wide>(std::max<std::int64_t>(hopLength, 1), count + 1);
    // One frame of the opening silence stays: a first duration of 5 cuts 4 frames. Without a
    // leading kBos nothing is cut here.
    const Wide leadFrames
        = std::min<Wide>(tokens[0] == kBos ? std::max<Wide>(Wide(durations[0]) - 1, 0) : 0, count + 1);
    const Wide eos = tokens[n - 1] == kEos ? Wide(durations[n - 1]) : 0;
    // After final punctuation the mark's own frames count as silence too, and three frames stay:
    // durations of 6 for the mark and 4 for kEos cut 7. Otherwise two frames of kEos stay, so 4
    // cuts 2. Negative results become 0.
    const Wide tailFrames
        = std::min<Wide>(std::max<Wide>(finalPunctuation ? eos + durations[n - 2] - 3 : eos - 2, 0), count + 1);
    const Wide lead = leadFrames * hop;
    const Wide tail = tailFrames * hop;
    // With a hop of 256 and 10240 samples, or 40 frames, cutting 36 frames would leave just four,
    // so the clip stays whole; 35 frames would be cut.
    if (lead + tail >= count - 4 * hop)
        return;
    // The tail goes first, so that erasing the front moves only samples that are kept.
    audio.erase(audio.end() - static_cast<std::ptrdiff_t>(tail), audio.end());
    audio.erase(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(lead));
}

// Removes the DC offset, brings the peak down to 0.98 and fades both ends with a raised cosine.
void finishAudio(std::vector<float> &audio, std::int64_t sampleRate)
{
    const std::size_t count = audio.size();
    double sum = 0;
    for (const float sample : audio)
        sum += sample;
    // The clip must not be empty, as its length is the divisor. The caller rejects empty audio,
    // and trimming leaves more than four hops.
    const float mean = static_cast<float>(sum / static_cast<double>(count));
    float peak = 0;
    for (float &sample : audio) {
        sample -= mean;
        peak = std::max(peak, std::fabs(sample));
    }
    // Only lowers the level: a peak of 1.4 gives a gain of 0.7, while a peak of 0.5 keeps 1, so
    // quiet clips are not raised.
    const float gain = peak > 0.98f ? 0.98f / peak : 1.0f;

    const std::int64_t quarter = static_cast<std::int64_t>(count / 4);
    // The fade lasts 8 ms, 192 samples at 24000 Hz. The limit of a quarter of the clip keeps the
    // two fades from overlapping in short clips.
    const std::int64_t fade = std::min(sampleRate >= 250 ? sampleRate / 125 : 2, quarter);
    // The fade weight runs from 0 at the outermost sample to about 1 at index fade - 1. A fade of
    // one sample would divide zero by zero without the fallback to 1.
    const float denominator = static_cast<float>(fade >= 2 ? fade - 1 : 1);
    const std::int64_t size = static_cast<std::int64_t>(count);
    for (std::int64_t j = 0; j < size; ++j) {
        float s = gain * audio[j];
        if (j < fade)
            s = s * (1 - std::cos(static_cast<float>(j) * kPiBelow / denominator)) / 2;
        else if (j >= size - fade)
            s = s * (1 - std::cos(static_cast<float>(size - 1 - j) * kPiBelow / denominator)) / 2;
        audio[j] = std::clamp(s, -1.0f, 1.0f);
    }
}
} // namespace

ZelmoraTtsEngine::ZelmoraTtsEngine(std::filesystem::path modelURL, const std::optional<std::string> &expectedSha256)
    : ZelmoraTtsEngine(std::move(modelURL), expectedSha256, ZelmoraTtsModel::defaultIntraOpThreads())
{
}

// Loads the model and binds its three sessions as runs; a failed load throws before any member is
// assigned.
ZelmoraTtsEngine::ZelmoraTtsEngine(
    std::filesystem::path modelURL, const std::optional<std::string> &expectedSha256, std::int32_t intraOpThreads)
{
    auto model
        = std::make_shared<ZelmoraTtsModel>(ZelmoraTtsModel::load(modelURL, expectedSha256, intraOpThreads));
    m_modelURL = std::move(modelURL);
    m_config = model->config;
    // The config has to be copied before this line, since the move leaves model null.
    m_models = modelsOf(std::move(model));
}

// Takes ready-made runs instead of loading a file, so synthesis can work on any callables with the
// ModelRun signature.
ZelmoraTtsEngine::ZelmoraTtsEngine(std::filesystem::path modelURL, ZelmoraTtsConfig config, Models models)
    : m_modelURL(std::move(modelURL))
    , m_config(std::move(config))
    , m_models(std::move(models))
{
}

// Makes one clip. tokens and stress must be non-empty and equally long. The working buffers are
// all local, so nothing carries over from one clip to the next.
ZelmoraTtsEngine::Synthesis ZelmoraTtsEngine::synthesizeWav(std::span<const std::int64_t> tokens,
    std::span<const std::int64_t> stress, std::int64_t voiceIndex, float speed, std::optional<std::int64_t> nfeOverride,
    std::uint64_t seed, ZelmoraORTRunControl &control) const
{
    checkCancelled(control);
    const std::int64_t n = static_cast<std::int64_t>(tokens.size());
    if (n == 0 || stress.size() != tokens.size())
        throw ZelmoraTtsError(ZelmoraTtsTexts::invalidPhonemes);

    const std::int64_t speakers = static_cast<std::int64_t>(m_config.speakers.size());
    // An index out of range goes to the nearest speaker: with 3 speakers, 7 becomes 2 and -1
    // becomes 0. An empty list is handled apart because clamp needs an upper bound no lower than
    // its lower one.
    const std::int64_t voice = speakers == 0 ? 0 : std::clamp<std::int64_t>(voiceIndex, 0, speakers - 1);
    // Keeps the speed within 0.5 to 2. NaN is tested explicitly and becomes 2, since std::max with
    // NaN as its first argument would return NaN.
    const float rate = (speed >= 2.0f || std::isnan(speed)) ? 2.0f : std::max(speed, 0.5f);

    const Tensors frontend = m_models.frontend(
        {{"tokens", int64Tensor(tokens, {1, n})}, {"stress", int64Tensor(stress, {1, n})},
            {"voice", int64Tensor(std::span(&voice, 1), {1})}, {"speed", floatTensor(std::span(&rate, 1), {1})}},
        {"cond", "uncond", "spk_cond", "uncond_spk", "prior_mel", "durations"}, control);
    checkCancelled(control);

    const ZelmoraORTTensor *condTensor = find(frontend, "cond");
    const ZelmoraORTTensor *uncondTensor = find(frontend, "uncond");
    const ZelmoraORTTensor *spkCondTensor = find(frontend, "spk_cond");
    const ZelmoraORTTensor *uncondSpkTensor = find(frontend, "uncond_spk");
    const ZelmoraORTTensor *priorTensor = find(frontend, "prior_mel");
    if (!condTensor || !uncondTensor || !spkCondTensor || !uncondSpkTensor || !priorTensor
        || condTensor->shape().size() != 3)
        throw ZelmoraTtsError(ZelmoraTtsTexts::frontendIncomplete);
    const std::int64_t frames = condTensor->shape()[1];
    const std::int64_t width = condTensor->shape()[2];
    // From here on frames is at least 1, which the divisions in the size check below depend on.
    if (frames < 1 || frames > m_config.maxFrames)
        throw ZelmoraTtsError(
            ZelmoraTtsTexts::chunkTooLongPrefix + std::to_string(frames) + ZelmoraTtsTexts::chunkTooLongSuffix);

    const std::vector<float> cond = toFloatArray(*condTensor);
    const std::vector<float> uncond = toFloatArray(*uncondTensor);
    const std::vector<float> spkCond = toFloatArray(*spkCondTensor);
    const std::vector<float> uncondSpk = toFloatArray(*uncondSpkTensor);
    const std::vector<float> prior = toFloatArray(*priorTensor);
    // The one optional output: without it the duration list stays empty and trimming leaves the
    // clip alone.
    const ZelmoraORTTensor *durationsTensor = find(frontend, "durations");
    const std::vector<std::int64_t> durations
        = durationsTensor ? toInt64Array(*durationsTensor) : std::vector<std::int64_t> {};

    const float g = guidanceScale(m_config, nfeOverride);
    // At a scale of 1 the guided formula u + g * (c - u) reduces to c, so the unconditional half
    // need not be run.
    const bool guided = std::fabs(g - 1.0f) > 0.0001f;
    // The model must hand over what the shapes it declares promise; anything less is an incomplete frontend.
    const std::int64_t mels = m_config.vocosMels;
    const std::int64_t maxElements = std::numeric_limits<std::int32_t>::max();
    // The limits are tested by division, before any product is formed, so the products cannot
    // overflow: with 1000 frames, width may be at most 2147483. The unconditional arrays matter
    // only when guided.
    if (width < 0 || mels < 1 || width > maxElements / frames || mels > maxElements / frames
        || cond.size() < std::size_t(frames * width) || spkCond.size() < std::size_t(width)
        || (guided && (uncond.size() < std::size_t(frames * width) || uncondSpk.size() < std::size_t(width))))
        throw ZelmoraTtsError(ZelmoraTtsTexts::frontendIncomplete);
    const std::size_t condCount = std::size_t(frames * width);
    const std::size_t length = std::size_t(frames * mels);

    std::vector<float> x(length);
    // A seed of 0 is replaced, so it gives the same noise as a seed of 42.
    SplitMix64 noise {seed == 0 ? 42 : seed};
    noise.fillGaussian(x);

    const std::int64_t intervals = flowIntervals(m_config, nfeOverride);
    const bool midpoint = m_config.isMidpointSolver();
    const std::vector<float> grid = swayTimeGrid(intervals, m_config.swayCoef);

    const std::int64_t batch = guided ? 2 : 1;
    // Row order matters: the conditional row comes first and the unconditional one second, and
    // velocity reads its output in that order.
    const ZelmoraORTTensor condInput = guided ? floatTensor(concatenated(cond, uncond, condCount), {2, frames, width})
                                              : floatTensor(std::span(cond).first(condCount), {1, frames, width});
    const ZelmoraORTTensor spkInput = guided
        ? floatTensor(concatenated(spkCond, uncondSpk, std::size_t(width)), {2, width})
        : floatTensor(std::span(spkCond).first(std::size_t(width)), {1, width});

    // The state goes to the flow through one buffer, refilled for each run; a model that kept its inputs gets a
    // fresh one. Large buffers made anew for every run cost more than the arithmetic around the runs.
    std::shared_ptr<ZelmoraORTTensor::Bytes> xBytes;
    std::vector<float> v(length);
    // Evaluates the flow for state y at time tau and leaves the result in v, overwriting the
    // previous one. When guided, both rows carry the same state and differ only in conditioning.
    const auto velocity = [&](const std::vector<float> &y, float tau) {
        if (!xBytes || xBytes.use_count() > 1)
            xBytes = std::make_shared<ZelmoraORTTensor::Bytes>(std::size_t(batch) * length * sizeof(float));
        std::memcpy(xBytes->data(), y.data(), length * sizeof(float));
        if (guided)
            std::memcpy(xBytes->data() + length * sizeof(float), y.data(), length * sizeof(float));
        const float ts[2] = {tau, tau};
        const Tensors outputs
            = m_models.flow({{"x", ZelmoraORTTensor::floatTensorWithData(xBytes, {batch, frames, mels})},
                                {"t", floatTensor(std::span(ts, std::size_t(batch)), {batch})}, {"cond", condInput},
                                {"spk_cond", spkInput}},
                {"velocity"}, control);
        const ZelmoraORTTensor *velocityTensor = find(outputs, "velocity");
        // Checked before the copies below, which read one full row, or two when guided.
        if (!velocityTensor || velocityTensor->data().size() / sizeof(float) < std::size_t(batch) * length)
            throw ZelmoraTtsError(ZelmoraTtsTexts::flowOutputMissing);
        const std::uint8_t *values = velocityTensor->data().data();
        std::memcpy(v.data(), values, length * sizeof(float));
        if (guided) {
            for (std::size_t j = 0; j < length; ++j) {
                float u;
                // memcpy reads a float out of raw bytes without relying on their alignment or
                // breaking the aliasing rules.
                std::memcpy(&u, values + (length + j) * sizeof(float), sizeof(float));
                const float c = v[j];
                // Moves away from the unconditional value: c = 1.0, u = 0.5 and g = 2 give 1.5.
                v[j] = u + g * (c - u);
            }
        }
    };

    std::vector<float> mid(midpoint ? length : 0);
    for (std::int64_t i = 0; i < intervals; ++i) {
        checkCancelled(control);
        const float t0 = grid[i];
        const float dt = grid[i + 1] - t0;
        if (!midpoint) {
            // Euler step: a single evaluation at the start of the interval serves for its whole
            // length.
            velocity(x, t0);
            for (std::size_t j = 0; j < length; ++j)
                x[j] = x[j] + dt * v[j];
            continue;
        }
        velocity(x, t0);
        // Midpoint step: the first slope only estimates the state halfway, and x stays untouched
        // because the full step starts from it again. With x = 1, dt = 0.2 and a slope of 2, mid
        // is 1.2; if the slope there is 3, x becomes 1.6.
        for (std::size_t j = 0; j < length; ++j)
            mid[j] = x[j] + (dt / 2) * v[j];
        checkCancelled(control);
        velocity(mid, t0 + dt / 2);
        for (std::size_t j = 0; j < length; ++j)
            x[j] = x[j] + dt * v[j];
    }
    checkCancelled(control);

    // A residual flow's result is an offset from the frontend's prior. A prior of another length
    // is left out, as the loop below would index past a shorter one.
    const bool addPrior = m_config.residualFlow && prior.size() == length;
    // Scales the state back to mel values for the vocoder: a mean of -4, a deviation of 2 and a
    // value of 1.5 give -1.
    for (std::size_t j = 0; j < length; ++j)
        x[j] = m_config.vocosMelMean + m_config.vocosMelStd * (addPrior ? x[j] + prior[j] : x[j]);

    const Tensors vocoded = m_models.vocoder({{"log_mel", floatTensor(x, {1, frames, mels})}}, {"audio"}, control);
    checkCancelled(control);
    const ZelmoraORTTensor *audioTensor = find(vocoded, "audio");
    if (!audioTensor)
        throw ZelmoraTtsError(ZelmoraTtsTexts::vocoderOutputMissing);
    std::vector<float> audio = toFloatArray(*audioTensor);
    // Must come before finishAudio, which divides by the number of samples.
    if (audio.empty())
        throw ZelmoraTtsError(ZelmoraTtsTexts::emptyAudio);

    // Requires kEos at the end with a mark right before it: 1, 9, 7, 2 qualifies. The length test
    // comes first and keeps the index n - 2 in range.
    const bool finalPunctuation = n >= 3 && tokens[n - 1] == kEos && isFinalPunctuation(tokens[n - 2]);
    trimByDurations(audio, tokens, durations, m_config.hopLength, finalPunctuation);
    finishAudio(audio, m_config.sampleRate);
    // Appended after finishAudio, so the zeros do not shift the mean and the fade falls on the
    // sound itself. At 24000 Hz this adds 600 samples.
    if (finalPunctuation && m_config.sampleRate > 0)
        audio.resize(audio.size() + std::size_t(m_config.sampleRate / 40), 0.0f); // 25 ms of rest after a sentence

    Synthesis result;
    result.wav = encodeWav16BitMono(audio, m_config.sampleRate);
    // Counts the added rest as well: 48600 samples at 24000 Hz give 2.025 seconds.
    result.durationSec = static_cast<double>(audio.size()) / static_cast<double>(m_config.sampleRate);
    result.sampleRate = m_config.sampleRate;
    return result;
}

ZelmoraORTTensor ZelmoraTtsEngine::floatTensor(std::span<const float> values, std::vector<std::int64_t> shape)
{
    return ZelmoraORTTensor::fromFloats(values, std::move(shape));
}

ZelmoraORTTensor ZelmoraTtsEngine::int64Tensor(std::span<const std::int64_t> values, std::vector<std::int64_t> shape)
{
    return ZelmoraORTTensor::fromInt64s(values, std::move(shape));
}

std::vector<float> ZelmoraTtsEngine::toFloatArray(const ZelmoraORTTensor &tensor)
{
    return tensor.floatValues();
}

std::vector<std::int64_t> ZelmoraTtsEngine::toInt64Array(const ZelmoraORTTensor &tensor)
{
    return tensor.int64Values();
}

// Returns n + 1 time points from 0 to 1, bent by a cosine term. A coefficient of 0 leaves them
// even; -1 moves 0.5 to about 0.293, so the steps are short near 0 and longer towards 1.
std::vector<float> ZelmoraTtsEngine::swayTimeGrid(std::int64_t intervals, float swayCoef)
{
    // At least one interval, so the division is defined and the two ends are separate points.
    const std::int64_t n = std::max<std::int64_t>(intervals, 1);
    std::vector<float> grid(std::size_t(n + 1));
    for (std::int64_t i = 0; i <= n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(n);
        if (swayCoef != 0)
            t = t + swayCoef * ((std::cos(t * kHalfPiBelow) - 1) + t);
        grid[std::size_t(i)] = t;
    }
    // Rounding in the cosine can leave the ends slightly off; setting them exactly makes the steps
    // cover the whole range.
    grid.front() = 0;
    grid.back() = 1;
    return grid;
}

// Writes a 44-byte header and then two bytes per sample: 24000 samples give 48000 data bytes and a
// RIFF size of 48036.
std::vector<std::uint8_t> ZelmoraTtsEngine::encodeWav16BitMono(std::span<const float> samples, std::int64_t sampleRate)
{
    // 36 + 2n and 2 * rate must fit the header's unsigned 32-bit fields.
    if (samples.size() > 2147483629u || sampleRate < 0 || sampleRate > std::numeric_limits<std::int32_t>::max())
        throw std::length_error("The clip does not fit a WAV file.");
    // Given the limit above, this is at most 4294967258, so adding 36 still fits 32 bits.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> wav;
    wav.reserve(44 + std::size_t(dataBytes));
    // Takes a four-letter literal and leaves out its terminating null.
    const auto text = [&](const char(&word)[5]) { wav.insert(wav.end(), word, word + 4); };
    // Shifting writes the low byte first whatever the host's byte order: 44100, or 0xAC44, becomes
    // 44 AC 00 00.
    const auto u32 = [&](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            wav.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    const auto u16 = [&](std::uint16_t value) {
        wav.push_back(static_cast<std::uint8_t>(value));
        wav.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    text("RIFF");
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    // Size of the format block: the six fields from here to "data" take 16 bytes.
    u32(16);
    u16(1); // PCM
    u16(1); // one channel
    u32(static_cast<std::uint32_t>(sampleRate));
    // Bytes per second, then bytes per sample frame and bits per sample; all three follow from one
    // channel of 16 bits.
    u32(static_cast<std::uint32_t>(sampleRate) * 2);
    u16(2);
    u16(16);
    text("data");
    u32(dataBytes);
    for (const float v : samples) {
        std::int16_t value = 0; // a NaN sample has no level: it is written as silence
        // The scale is symmetric: 1 gives 32767, -1 and anything below give -32767, and 0.5 rounds
        // from 16383.5 to 16384.
        if (v >= 1)
            value = 32767;
        else if (!std::isnan(v))
            value = static_cast<std::int16_t>(std::round(std::max(v, -1.0f) * 32767.0f));
        u16(static_cast<std::uint16_t>(value));
    }
    return wav;
}
