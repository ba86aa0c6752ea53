/*
 * Scripts the models so that an engine can run without model files. The settings are public fields
 * that the functions from runs() read when a model is called, so a test may change them between
 * syntheses, and each model writes its inputs into the recording fields before it does anything
 * else. Those functions hold a bare pointer to this object, so it must stay at its address for as
 * long as an engine built over it can run. The configuration is handed over separately, when an
 * engine is constructed.
 */
#pragma once

#include "host/inference/zelmora_ort_run_control.h"
#include "host/tts/zelmora_tts_engine.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// Three scripted models for the synthesiser: the frontend answers the frames, durations and outputs set here, the
// flow answers a velocity computed from its inputs, the vocoder answers the samples set here. Every call's inputs
// are kept for the test to read.
class FakeTtsModels {
public:
    using Tensors = ZelmoraTtsEngine::Tensors;

    static ZelmoraTtsConfig defaultConfig()
    {
        // The numbers are small so that results can be worked out by hand: at 8000 samples a
        // second a hop of 10 lasts 1.25 ms, and the 400 samples in audio last 50 ms.
        ZelmoraTtsConfig config;
        config.schemaVersion = 1;
        config.runtimeId = "zelmora-tts-v1";
        config.version = "fake";
        config.sampleRate = 8000;
        config.hopLength = 10;
        config.vocosMels = 2;
        config.vocosMelMean = 0;
        config.vocosMelStd = 1;
        config.maxFrames = 2000;
        config.speakers = {"a", "b", "c"};
        config.defaultNfe = 16;
        config.mobileNfe = 8;
        config.defaultCfg = 1;
        config.defaultSolver = "euler";
        config.swayCoef = 0;
        return config;
    }

    ZelmoraTtsConfig config = defaultConfig();
    std::int64_t frames = 3;
    std::int64_t width = 2;
    // Without a value the frontend answers no durations output at all. A value is sent under the
    // shape {1, token count}, whatever its own length.
    std::optional<std::vector<std::int64_t>> durations;
    std::set<std::string> frontendLeavesOut;
    // Changes the declared shape of cond but not its data, which stays at frames * width values,
    // so a test can make the two disagree.
    std::optional<std::vector<std::int64_t>> condShape;
    // Changes how many values prior_mel holds while its shape stays {1, frames, vocosMels}; the
    // defaults give 3 * 2 = 6.
    std::optional<std::size_t> priorCount;
    // The conditioned and unconditioned velocity values, per element.
    float conditionedVelocity = 0;
    float unconditionedVelocity = 0;
    bool flowLeavesOutVelocity = false;
    // No value means that the vocoder answers no audio output; an empty vector means an output of
    // length 0.
    std::optional<std::vector<float>> audio = std::vector<float>(400, 0.25f);
    // Runs inside each model call (to cancel, to throw).
    std::function<void(const char *model, ZelmoraORTRunControl &control)> during;

    Tensors frontendInputs;
    std::vector<Tensors> flowInputs;
    Tensors vocoderInputs;

    // The three models, reading this object's settings when they run.
    ZelmoraTtsEngine::Models runs()
    {
        return {[this](auto &inputs, auto &, auto &control) { return frontend(inputs, control); },
            [this](auto &inputs, auto &, auto &control) { return flow(inputs, control); },
            [this](auto &inputs, auto &, auto &control) { return vocoder(inputs, control); }};
    }
    ZelmoraTtsEngine engine() { return ZelmoraTtsEngine("/models/fake.vspl", config, runs()); }

    // The sample values of a WAV made by the engine.
    static std::vector<std::int16_t> samplesOf(const std::vector<std::uint8_t> &wav)
    {
        std::vector<std::int16_t> samples;
        // Skips the 44-byte header and joins two bytes, low byte first: 0xFF 0xFF gives 65535,
        // which the cast turns into -1. An odd last byte is ignored.
        for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
            samples.push_back(std::int16_t(wav[i] | wav[i + 1] << 8));
        return samples;
    }

private:
    Tensors frontend(const Tensors &inputs, ZelmoraORTRunControl &control)
    {
        // Kept before the hook runs, so the inputs can still be read when the hook throws.
        frontendInputs = inputs;
        if (during)
            during("frontend", control);
        const std::size_t condCount = std::size_t(frames * width);
        const std::int64_t n = inputs.at("tokens").shape().at(1);
        Tensors outputs {
            {"cond",
                ZelmoraTtsEngine::floatTensor(std::vector<float>(condCount, 0.5f),
                    condShape.value_or(std::vector<std::int64_t> {1, frames, width}))},
            {"uncond", ZelmoraTtsEngine::floatTensor(std::vector<float>(condCount, -0.5f), {1, frames, width})},
            {"spk_cond", ZelmoraTtsEngine::floatTensor(std::vector<float>(std::size_t(width), 1.0f), {1, width})},
            {"uncond_spk", ZelmoraTtsEngine::floatTensor(std::vector<float>(std::size_t(width), 0.0f), {1, width})},
            {"prior_mel",
                ZelmoraTtsEngine::floatTensor(
                    std::vector<float>(priorCount.value_or(std::size_t(frames * config.vocosMels)), 0.25f),
                    {1, frames, config.vocosMels})},
            {"durations",
                ZelmoraTtsEngine::int64Tensor(
                    durations.value_or(std::vector<std::int64_t>(std::size_t(n), 1)), {1, n})},
        };
        // The list above cannot leave an entry out, so durations holds a one per token until it is
        // removed here.
        if (!durations)
            outputs.erase("durations");
        // Runs last, so a name listed here is left out even if the test also set a value for it.
        // Unknown names do nothing.
        for (const std::string &name : frontendLeavesOut)
            outputs.erase(name);
        return outputs;
    }

    Tensors flow(const Tensors &inputs, ZelmoraORTRunControl &control)
    {
        // Appended, where the other two models keep just their latest call, so the size counts
        // flow runs over all syntheses.
        flowInputs.push_back(inputs);
        if (during)
            during("flow", control);
        if (flowLeavesOutVelocity)
            return {};
        const ZelmoraORTTensor &x = inputs.at("x");
        const std::size_t length = std::size_t(x.shape()[1] * x.shape()[2]);
        std::vector<float> velocity(length, conditionedVelocity);
        // A batch of two has the conditioned row first. For x of shape {2, 3, 2} the first 6
        // values are conditioned and resize fills the next 6 with the unconditioned value.
        if (x.shape()[0] == 2)
            velocity.resize(2 * length, unconditionedVelocity);
        return {{"velocity", ZelmoraTtsEngine::floatTensor(velocity, x.shape())}};
    }

    Tensors vocoder(const Tensors &inputs, ZelmoraORTRunControl &control)
    {
        vocoderInputs = inputs;
        if (during)
            during("vocoder", control);
        if (!audio)
            return {};
        return {{"audio", ZelmoraTtsEngine::floatTensor(*audio, {std::int64_t(audio->size())})}};
    }
};
