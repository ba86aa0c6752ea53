/*
 * Checks the synthesis path from tokens to WAV against fake models that record what the engine
 * sends them. A request goes through the frontend, then through a number of flow runs that
 * integrate noise into a mel, then through the vocoder, whose audio is trimmed, levelled, faded
 * and encoded. Most tests bend the fake's config or outputs first, synthesise, and then compare
 * the recorded inputs or the decoded samples with values worked out by hand. The fake has to be
 * set up before the synthesis and read after it, because its records fill up during the call.
 */
#include "fake_tts_models.h"
#include "host/archive/zelmora_tts_error.h"
#include "host/inference/zelmora_ort_error.h"
#include "host/tts/split_mix64.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {
// A valid request by default, so a test changes only what it is about. Tokens and stress must stay
// equally long, or the engine refuses them.
struct Request {
    std::vector<std::int64_t> tokens {1, 20, 21, 6, 2};
    std::vector<std::int64_t> stress {0, 1, 0, 0, 0};
    std::int64_t voiceIndex = 0;
    float speed = 1.0f;
    std::optional<std::int64_t> nfe;
    std::uint64_t seed = 42;
};

// Builds a new engine from the fake for each call, with a control that nobody cancels. Tests that
// need to cancel, or to reuse an engine, call synthesizeWav themselves.
ZelmoraTtsEngine::Synthesis synthesize(FakeTtsModels &fake, const Request &request = {})
{
    ZelmoraORTRunControl control;
    return fake.engine().synthesizeWav(
        request.tokens, request.stress, request.voiceIndex, request.speed, request.nfe, request.seed, control);
}

// The start state the engine should draw for a seed, made with the same generator. Tests compare
// it exactly, so the engine must fill its values in one pass and in the same order.
std::vector<float> noise(std::uint64_t seed, std::size_t count)
{
    std::vector<float> values(count);
    SplitMix64 {seed}.fillGaussian(values);
    return values;
}

std::vector<float> floatsOf(const ZelmoraTtsEngine::Tensors &tensors, const char *name)
{
    return tensors.at(name).floatValues();
}

// Works in int because the magnitude of the lowest 16-bit sample, 32768, does not fit the sample
// type.
int peakOf(const std::vector<std::int16_t> &samples)
{
    int peak = 0;
    for (const std::int16_t sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    return peak;
}

// Gives +level, -level and so on. With an even count the mean is zero, so the engine's offset
// removal leaves the level as it was and the expected samples stay easy to work out.
std::vector<float> alternating(std::size_t count, float level)
{
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = i % 2 ? -level : level;
    return values;
}
} // namespace

// The step count is an override held to 4..32, or mobileNfe when there is none; a residual flow
// caps that default at 10 but leaves an override of 16 alone. Midpoint spends two flow runs on an
// interval, so it halves the count: 9 gives 4 intervals and 8 runs, and 1 is first raised to 4 and
// then gives 2 intervals and 4 runs. The solver name is matched without regard to case.
TEST(ZelmoraTtsEngine, StepCountAndSolverChooseTheFlowRuns)
{
    const struct {
        const char *name;
        const char *solver;
        std::int64_t mobileNfe;
        bool residualFlow;
        std::optional<std::int64_t> nfe;
        std::int64_t intervals;
    } rows[] = {
        {"overrideOneGivesFour", "euler", 8, false, 1, 4},
        {"overrideFiveKept", "euler", 8, false, 5, 5},
        {"overrideHundredCappedAt32", "euler", 8, false, 100, 32},
        {"defaultIsMobileNfe", "euler", 8, false, std::nullopt, 8},
        {"residualDefaultCappedAt10", "euler", 16, true, std::nullopt, 10},
        {"residualOverrideNotCapped", "euler", 16, true, 16, 16},
        {"midpointHalvesTheCount", "MidPoint", 8, false, 9, 4},
        {"midpointFromTheFloor", "midpoint", 8, false, 1, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeTtsModels fake;
        fake.config.defaultSolver = row.solver;
        fake.config.mobileNfe = row.mobileNfe;
        fake.config.residualFlow = row.residualFlow;
        // Bends the grid so that its steps differ in length. On a uniform grid a wrong step size
        // could go unnoticed.
        fake.config.swayCoef = -1;
        Request request;
        request.nfe = row.nfe;
        synthesize(fake, request);

        const bool midpoint = std::string(row.solver) != "euler";
        const std::vector<float> grid = ZelmoraTtsEngine::swayTimeGrid(row.intervals, -1);
        // Checked with ASSERT because the loop below indexes flowInputs by interval and would read
        // past its end if runs were missing.
        ASSERT_EQ(fake.flowInputs.size(), std::size_t(row.intervals * (midpoint ? 2 : 1)));
        for (std::int64_t i = 0; i < row.intervals; ++i) {
            const float t0 = grid[i];
            const float dt = grid[i + 1] - t0;
            // Midpoint evaluates at the start of the interval and then at its middle, so interval
            // i owns runs 2i and 2i + 1. The times are compared exactly, which ties the engine to
            // this very float expression.
            if (midpoint) {
                EXPECT_EQ(floatsOf(fake.flowInputs[2 * i], "t")[0], t0);
                EXPECT_EQ(floatsOf(fake.flowInputs[2 * i + 1], "t")[0], t0 + dt / 2);
            } else {
                EXPECT_EQ(floatsOf(fake.flowInputs[i], "t")[0], t0);
            }
        }
    }
}

// With guidance on, the conditioned and unconditioned halves go through the flow as one batch of
// 2, and the velocities are combined by the scale. The mobile scale applies up to 15 steps here
// and the full scale from 16. A scale of 1.00005 counts as 1 and runs unguided with a batch of 1,
// while 1.0002 is still guided. A residual flow is not guided whatever the scales say.
TEST(ZelmoraTtsEngine, GuidanceScaleAndBatching)
{
    const struct {
        const char *name;
        float defaultCfg;
        std::optional<float> mobileCfg;
        bool residualFlow;
        std::optional<std::int64_t> nfe;
        bool guided;
        float velocity; // conditioned 1 and unconditioned 0 give the scale itself when guided
    } rows[] = {
        {"mobileScaleByDefault", 3.0f, 1.5f, false, std::nullopt, true, 1.5f},
        {"mobileScaleBelowDefaultNfe", 3.0f, 1.5f, false, 15, true, 1.5f},
        {"fullScaleFromDefaultNfe", 3.0f, 1.5f, false, 16, true, 3.0f},
        {"fullScaleWithoutMobileScale", 3.0f, std::nullopt, false, std::nullopt, true, 3.0f},
        {"tooCloseToOneRunsUnguided", 3.0f, 1.00005f, false, std::nullopt, false, 1.0f},
        {"guidedJustAboveTheThreshold", 3.0f, 1.0002f, false, std::nullopt, true, 1.0002f},
        {"residualFlowNeverGuided", 3.0f, 1.5f, true, std::nullopt, false, 1.0f},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeTtsModels fake;
        fake.config.defaultCfg = row.defaultCfg;
        fake.config.mobileCfg = row.mobileCfg;
        fake.config.residualFlow = row.residualFlow;
        fake.conditionedVelocity = 1;
        fake.unconditionedVelocity = 0;
        // An empty prior does not match frames times mels, so it is left out and the mel check
        // below holds for the residual row too.
        fake.priorCount = 0; // no prior added for the residual flow
        Request request;
        request.nfe = row.nfe;
        synthesize(fake, request);

        const std::size_t length = std::size_t(fake.frames * fake.config.vocosMels);
        const std::int64_t batch = row.guided ? 2 : 1;
        // The batch size must hold for the whole run, not only for the first evaluation whose
        // values are compared below.
        for (const auto &inputs : fake.flowInputs) {
            EXPECT_EQ(inputs.at("x").shape(), (std::vector<std::int64_t> {batch, fake.frames, 2}));
            EXPECT_EQ(inputs.at("t").shape(), (std::vector<std::int64_t> {batch}));
            EXPECT_EQ(inputs.at("cond").shape(), (std::vector<std::int64_t> {batch, fake.frames, fake.width}));
            EXPECT_EQ(inputs.at("spk_cond").shape(), (std::vector<std::int64_t> {batch, fake.width}));
        }
        const auto &first = fake.flowInputs.front();
        const std::vector<float> x0 = noise(42, length);
        std::vector<float> expectedX = x0;
        std::vector<float> expectedCond(std::size_t(fake.frames * fake.width), 0.5f);
        std::vector<float> expectedSpeaker(std::size_t(fake.width), 1.0f);
        // The conditioned half comes first. Both halves start from the same noise; resize then
        // fills only the new second half, with -0.5 for the unconditioned cond and 0 for the
        // unconditioned speaker.
        if (row.guided) {
            expectedX.insert(expectedX.end(), x0.begin(), x0.end()); // one batch-2 run per evaluation
            expectedCond.resize(expectedCond.size() * 2, -0.5f);
            expectedSpeaker.resize(expectedSpeaker.size() * 2, 0.0f);
        }
        EXPECT_EQ(floatsOf(first, "x"), expectedX);
        EXPECT_EQ(floatsOf(first, "cond"), expectedCond);
        EXPECT_EQ(floatsOf(first, "spk_cond"), expectedSpeaker);
        EXPECT_EQ(floatsOf(first, "t"), std::vector<float>(std::size_t(batch), 0.0f));

        const std::vector<float> logMel = floatsOf(fake.vocoderInputs, "log_mel");
        ASSERT_EQ(logMel.size(), length);
        // The velocity is constant and the steps add up to 1, so integration adds it to the noise
        // exactly once, whatever the number of steps. The tolerance covers the rounding of the
        // repeated additions.
        for (std::size_t j = 0; j < length; ++j)
            EXPECT_NEAR(logMel[j], x0[j] + row.velocity, 1e-5f);
    }
}

// The mel sent to the vocoder is mean + std * (x + prior). With mean 0.5, std 2 and a prior of
// 0.25, a noise value of 0.1 becomes 0.5 + 2 * 0.35 = 1.2. A prior of 5 values cannot line up with
// the 3 x 2 mel, and it is dropped without an error.
TEST(ZelmoraTtsEngine, DenormalisationAddsThePriorOnlyForAResidualFlowOfMatchingSize)
{
    const struct {
        const char *name;
        bool residualFlow;
        std::optional<std::size_t> priorCount; // frames x mels when absent
        float prior;
    } rows[] = {
        {"residualWithPrior", true, std::nullopt, 0.25f},
        {"plainFlowIgnoresThePrior", false, std::nullopt, 0.0f},
        {"priorOfAnotherSizeLeftOut", true, 5, 0.0f},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeTtsModels fake;
        fake.config.residualFlow = row.residualFlow;
        fake.config.vocosMelMean = 0.5f;
        fake.config.vocosMelStd = 2.0f;
        fake.priorCount = row.priorCount;
        synthesize(fake);
        const std::vector<float> x0 = noise(42, 6);
        const std::vector<float> logMel = floatsOf(fake.vocoderInputs, "log_mel");
        EXPECT_EQ(fake.vocoderInputs.at("log_mel").shape(), (std::vector<std::int64_t> {1, 3, 2}));
        ASSERT_EQ(logMel.size(), 6u);
        for (std::size_t j = 0; j < 6; ++j)
            EXPECT_FLOAT_EQ(logMel[j], 0.5f + 2.0f * (x0[j] + row.prior)); // the fake flow's velocity is 0
    }
}

// Reads the noise back as the x of the first flow run, before any step has changed it. Seed 0 is
// replaced by 42; the other seeds here must reach the generator as given.
TEST(ZelmoraTtsEngine, SeedsDrawTheirOwnNoise)
{
    const auto firstState = [](std::uint64_t seed) {
        FakeTtsModels fake;
        Request request;
        request.seed = seed;
        synthesize(fake, request);
        return floatsOf(fake.flowInputs.front(), "x");
    };
    EXPECT_EQ(firstState(0), firstState(42));
    EXPECT_EQ(firstState(1), noise(1, 6));
    EXPECT_NE(firstState(1), firstState(2));
    // The largest seed has its top bit set, so a conversion that lost or altered high bits would
    // change the noise.
    EXPECT_EQ(firstState(~std::uint64_t(0)), noise(~std::uint64_t(0), 6));
}

// Values out of range are moved to the nearest limit instead of being refused: the voice to
// 0..count - 1, the speed to 0.5..2. Without speakers the voice is 0, since there is no last one
// to hold it to. A speed that is not a number becomes 2, so the model never receives it.
TEST(ZelmoraTtsEngine, VoiceAndSpeedAreHeldToTheirRanges)
{
    const struct {
        const char *name;
        std::vector<std::string> speakers;
        std::int64_t voiceIndex;
        float speed;
        std::int64_t voice;
        float sentSpeed;
    } rows[] = {
        {"voiceAboveTheLast", {"a", "b", "c"}, 99, 1.0f, 2, 1.0f},
        {"negativeVoice", {"a", "b", "c"}, -1, 1.0f, 0, 1.0f},
        {"noSpeakers", {}, 5, 1.0f, 0, 1.0f},
        {"slowSpeedRaised", {"a"}, 0, 0.1f, 0, 0.5f},
        {"fastSpeedLowered", {"a"}, 0, 3.0f, 0, 2.0f},
        {"speedTwoKept", {"a"}, 0, 2.0f, 0, 2.0f},
        {"speedNotANumber", {"a"}, 0, std::numeric_limits<float>::quiet_NaN(), 0, 2.0f},
        {"speedInRange", {"a", "b"}, 1, 1.25f, 1, 1.25f},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeTtsModels fake;
        fake.config.speakers = row.speakers;
        Request request;
        request.voiceIndex = row.voiceIndex;
        request.speed = row.speed;
        synthesize(fake, request);
        const auto &inputs = fake.frontendInputs;
        EXPECT_EQ(inputs.at("voice").int64Values(), (std::vector<std::int64_t> {row.voice}));
        EXPECT_EQ(inputs.at("voice").shape(), (std::vector<std::int64_t> {1}));
        EXPECT_EQ(inputs.at("speed").floatValues(), (std::vector<float> {row.sentSpeed}));
        EXPECT_EQ(inputs.at("speed").shape(), (std::vector<std::int64_t> {1}));
        EXPECT_EQ(inputs.at("tokens").int64Values(), request.tokens);
        EXPECT_EQ(inputs.at("tokens").shape(), (std::vector<std::int64_t> {1, 5}));
        EXPECT_EQ(inputs.at("stress").int64Values(), request.stress);
    }
}

// The opening token 1 keeps one frame of its duration: 3 frames at hop 10 cut 20 samples. The
// closing token 2 keeps two, so 4 frames cut 20. When punctuation stands before it, both durations
// count and three frames stay: 2 + 4 - 3 = 3 frames, or 30 samples. Such punctuation (6, 7, 8 or
// 16, but not 15) also adds the pause, which does not depend on durations being present.
TEST(ZelmoraTtsEngine, DurationsTrimTheEndsAndFinalPunctuationAddsAPause)
{
    // hop 10, 200 samples, 8000 Hz: the pause is 200 samples.
    const struct {
        const char *name;
        std::vector<std::int64_t> tokens;
        // One duration per token is required; with 4 for 5 tokens nothing is cut. If the two cuts
        // together take too much, both are dropped: 90 + 70 of 200 samples is refused, 80 + 70 is
        // accepted.
        std::optional<std::vector<std::int64_t>> durations;
        std::size_t lead;
        std::size_t tail;
        bool pause;
        std::int64_t hopLength = 10;
    } rows[] = {
        {"finalStop", {1, 20, 21, 6, 2}, std::vector<std::int64_t> {3, 1, 1, 2, 4}, 20, 30, true},
        {"finalQuestion", {1, 20, 21, 7, 2}, std::vector<std::int64_t> {3, 1, 1, 2, 4}, 20, 30, true},
        {"finalEllipsis", {1, 20, 21, 16, 2}, std::vector<std::int64_t> {1, 1, 1, 2, 4}, 0, 30, true},
        {"dashBeforeEnd", {1, 20, 21, 15, 2}, std::vector<std::int64_t> {3, 1, 1, 2, 4}, 20, 20, false},
        {"durationsOneShort", {1, 20, 21, 6, 2}, std::vector<std::int64_t> {3, 1, 1, 2}, 0, 0, true},
        {"noDurations", {1, 20, 21, 8, 2}, std::nullopt, 0, 0, true},
        {"noStartToken", {5, 20, 21, 15, 2}, std::vector<std::int64_t> {3, 1, 1, 2, 4}, 0, 20, false},
        {"noEndToken", {1, 20, 21, 6, 23}, std::vector<std::int64_t> {3, 1, 1, 2, 4}, 20, 0, false},
        {"negativeDurations", {1, 20, 21, 15, 2}, std::vector<std::int64_t> {-5, 1, 1, 1, -7}, 0, 0, false},
        {"trimTooCloseToTheWhole", {1, 20, 21, 15, 2}, std::vector<std::int64_t> {10, 1, 1, 1, 9}, 0, 0, false},
        {"trimJustShortOfTheLimit", {1, 20, 21, 15, 2}, std::vector<std::int64_t> {9, 1, 1, 1, 9}, 80, 70, false},
        {"twoTokens", {6, 2}, std::vector<std::int64_t> {3, 4}, 0, 0, false},
        {"hugeDurations", {1, 20, 21, 15, 2}, std::vector<std::int64_t> {INT64_MAX, 1, 1, 1, INT64_MAX}, 0, 0, false},
        // Both from the model archive: the frames times the hop must not wrap into a cut.
        {"hugeDurationsAndHop", {1, 20, 21, 6, 2}, std::vector<std::int64_t>(5, INT64_MAX), 0, 0, true, INT64_MAX},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeTtsModels fake;
        fake.durations = row.durations;
        fake.config.hopLength = row.hopLength;
        // Louder outside the part that must be kept, so a wrong cut shows in the peak.
        std::vector<float> audio(200, 0.9f);
        // The kept lengths in these rows are even, so the kept part has a zero mean and its 0.5 is
        // not shifted by the offset removal.
        const std::vector<float> kept = alternating(200 - row.lead - row.tail, 0.5f);
        std::copy(kept.begin(), kept.end(), audio.begin() + std::ptrdiff_t(row.lead));
        fake.audio = audio;
        Request request;
        request.tokens = row.tokens;
        // Keeps the stress as long as the tokens, which the two-token row needs to get past the
        // input check.
        request.stress.assign(row.tokens.size(), 0);
        const ZelmoraTtsEngine::Synthesis result = synthesize(fake, request);

        const std::vector<std::int16_t> samples = FakeTtsModels::samplesOf(result.wav);
        const std::size_t pause = row.pause ? 200 : 0;
        // Catches a cut of the wrong length. The peak check after it catches a cut of the right
        // length in the wrong place, because 0.9 samples would then be left in.
        ASSERT_EQ(samples.size(), kept.size() + pause);
        // 0.5 * 32767 is 16383.5, which rounds away from zero to 16384.
        EXPECT_EQ(peakOf(samples), 16384);
        EXPECT_TRUE(std::all_of(samples.end() - std::ptrdiff_t(pause), samples.end(), [](auto s) { return s == 0; }));
        EXPECT_DOUBLE_EQ(result.durationSec, double(samples.size()) / 8000);
        EXPECT_EQ(result.sampleRate, 8000);
    }
}

TEST(ZelmoraTtsEngine, LevelIsCentredLimitedAndFaded)
{
    const struct {
        const char *name;
        std::int64_t sampleRate;
        std::vector<float> audio;
        std::int16_t fullLevel;
        std::size_t fade; // samples faded at each end
    } rows[] = {
        {"peakHalfKeepsItsGain", 8000, alternating(1000, 0.5f), 16384, 64},
        {"peakOfTwoHalved", 8000, alternating(1000, 1.96f), 32112, 64},
        {"offsetRemoved", 8000,
            [] {
                // Swings between 0.5 and 0.1. Without its mean of 0.3 it swings between 0.2 and
                // -0.2, and 0.2 * 32767 gives 6553.
                std::vector<float> audio = alternating(1000, 0.2f);
                for (float &sample : audio)
                    sample += 0.3f;
                return audio;
            }(),
            6553, 64},
        {"shortClipFadesAQuarter", 8000, alternating(40, 0.5f), 16384, 10},
        {"lowRateFadesTwo", 100, alternating(40, 0.5f), 16384, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeTtsModels fake;
        fake.config.sampleRate = row.sampleRate;
        fake.audio = row.audio;
        Request request;
        request.tokens = {1, 20, 21, 15, 2}; // no pause
        const std::vector<std::int16_t> samples = FakeTtsModels::samplesOf(synthesize(fake, request).wav);
        ASSERT_EQ(samples.size(), row.audio.size());
        const std::size_t count = samples.size();
        EXPECT_EQ(samples.front(), 0);
        EXPECT_EQ(samples.back(), 0);
        // Between the fades the level must be flat. ASSERT stops at the first wrong sample instead
        // of reporting hundreds.
        for (std::size_t j = row.fade; j < count - row.fade; ++j)
            ASSERT_EQ(std::abs(samples[j]), row.fullLevel) << j;
        for (std::size_t j = 1; j < row.fade; ++j) {
            // The second check mirrors the first from the other end: j = 1 compares the last
            // sample with the one before it.
            EXPECT_LE(std::abs(samples[j - 1]), std::abs(samples[j])) << j;
            EXPECT_LE(std::abs(samples[count - j]), std::abs(samples[count - 1 - j])) << j;
        }
        EXPECT_EQ(std::abs(samples[row.fade - 1]), row.fullLevel); // the fade ends on the full level
    }
}

// A quarter of six samples is one, so just the two end samples become 0. A quarter of three is
// none, and the clip keeps its ends. The single sample is its own mean, so removing the offset
// already leaves 0.
TEST(ZelmoraTtsEngine, VeryShortClipsFadeByAQuarterOrNotAtAll)
{
    const struct {
        const char *name;
        std::vector<float> audio;
        std::vector<std::int16_t> samples;
    } rows[] = {
        {"sixSamples", {0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f}, {0, -16384, 16384, -16384, 16384, 0}},
        {"threeSamples", {0.5f, -0.25f, -0.25f}, {16384, -8192, -8192}},
        {"oneSample", {0.7f}, {0}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeTtsModels fake;
        fake.audio = row.audio;
        Request request;
        request.tokens = {1, 20, 21, 15, 2};
        EXPECT_EQ(FakeTtsModels::samplesOf(synthesize(fake, request).wav), row.samples);
    }
}

// Each row spoils one thing in an otherwise valid setup, so the message can come from that fault
// alone. The frame count must lie in 1..maxFrames; none and too many share a message that carries
// the count. A missing prior_mel is an error, although one of the wrong size is merely left out.
TEST(ZelmoraTtsEngine, FailuresCarryTheirMessages)
{
    const struct {
        const char *name;
        std::function<void(FakeTtsModels &, Request &)> bend;
        const char *message;
    } rows[] = {
        {"noTokens", [](FakeTtsModels &, Request &r) { r.tokens.clear(), r.stress.clear(); },
            "Дыбыстауға арналған фонема дерегі жарамсыз."},
        {"stressShorter", [](FakeTtsModels &, Request &r) { r.stress.pop_back(); },
            "Дыбыстауға арналған фонема дерегі жарамсыз."},
        {"noPrior", [](FakeTtsModels &f, Request &) { f.frontendLeavesOut = {"prior_mel"}; },
            "TTS frontend шығысы толық емес."},
        {"noUnconditionedSpeaker", [](FakeTtsModels &f, Request &) { f.frontendLeavesOut = {"uncond_spk"}; },
            "TTS frontend шығысы толық емес."},
        {"condTwoDimensional",
            [](FakeTtsModels &f, Request &) {
                f.condShape = std::vector<std::int64_t> {3, 2};
            },
            "TTS frontend шығысы толық емес."},
        {"condShorterThanItsShape",
            [](FakeTtsModels &f, Request &) {
                // This shape promises 15 values, more than the fake delivers, so reading by the
                // shape alone would run past the data.
                f.condShape = std::vector<std::int64_t> {1, 3, 5};
            },
            "TTS frontend шығысы толық емес."},
        {"noFrames",
            [](FakeTtsModels &f, Request &) {
                f.condShape = std::vector<std::int64_t> {1, 0, 2};
            },
            "Мәтін бөлігі тым ұзын (0 кадр)."},
        {"tooManyFrames", [](FakeTtsModels &f, Request &) { f.config.maxFrames = 2; },
            "Мәтін бөлігі тым ұзын (3 кадр)."},
        {"noVelocity", [](FakeTtsModels &f, Request &) { f.flowLeavesOutVelocity = true; }, "TTS flow шығысы жоқ."},
        {"noAudio", [](FakeTtsModels &f, Request &) { f.audio.reset(); }, "TTS вокодер шығысы жоқ."},
        {"emptyAudio", [](FakeTtsModels &f, Request &) { f.audio = std::vector<float> {}; },
            "Дыбыс генерациясы бос нәтиже берді."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeTtsModels fake;
        Request request;
        row.bend(fake, request);
        try {
            synthesize(fake, request);
            // Reached only when nothing was thrown. An exception of another type leaves the catch
            // below and fails the test by itself.
            ADD_FAILURE() << "synthesised";
        } catch (const ZelmoraTtsError &error) {
            EXPECT_FALSE(error.isCancelled());
            EXPECT_EQ(error.message(), row.message);
        }
    }
}

// The hook cancels while a model runs but lets that run finish, so the engine itself has to notice
// before it goes on. One flow run in the midpoint row shows that it looks between the two
// evaluations of an interval too. Cancelling in the vocoder comes after the 8 default Euler runs
// and must still discard the clip.
TEST(ZelmoraTtsEngine, CancellationIsSeenAtEachCheckPoint)
{
    const struct {
        const char *name;
        const char *solver;
        const char *cancelIn;
        std::size_t flowRuns; // flow runs made before the cancellation was seen
        bool vocoderRan;
    } rows[] = {
        {"beforeTheStart", "euler", nullptr, 0, false},
        {"duringTheFrontend", "euler", "frontend", 0, false},
        {"duringAnEulerStep", "euler", "flow", 1, false},
        {"betweenTheMidpointEvaluations", "midpoint", "flow", 1, false},
        {"duringTheVocoder", "euler", "vocoder", 8, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeTtsModels fake;
        fake.config.defaultSolver = row.solver;
        bool vocoderRan = false;
        fake.during = [&](const char *model, ZelmoraORTRunControl &control) {
            vocoderRan = vocoderRan || std::string(model) == "vocoder";
            // cancelIn is null in the row that cancels before the start, and a null pointer must
            // not reach the string comparison.
            if (row.cancelIn && std::string(model) == row.cancelIn)
                control.cancel();
        };
        ZelmoraORTRunControl control;
        if (!row.cancelIn)
            control.cancel();
        const Request request;
        // One engine serves both calls of a row, to show that a cancelled synthesis leaves nothing
        // behind in it.
        const ZelmoraTtsEngine engine = fake.engine();
        try {
            engine.synthesizeWav(request.tokens, request.stress, 0, 1, std::nullopt, 42, control);
            ADD_FAILURE() << "synthesised";
        } catch (const ZelmoraTtsError &error) {
            EXPECT_TRUE(error.isCancelled());
            EXPECT_EQ(error.message(), "Дыбыстау тоқтатылды.");
        }
        // These checks come before the second synthesis, which adds flow runs of its own to the
        // same record.
        EXPECT_EQ(fake.flowInputs.size(), row.flowRuns);
        EXPECT_EQ(vocoderRan, row.vocoderRan);

        // The engine stays usable once the control is reset.
        fake.during = nullptr;
        control.reset();
        EXPECT_FALSE(engine.synthesizeWav(request.tokens, request.stress, 0, 1, std::nullopt, 42, control).wav.empty());
    }
}

// A failure inside a model run must reach the caller as the ORT error, with its code and text, and
// not be turned into a TTS message. The engine's own messages are kept for outputs that are
// missing or unusable.
TEST(ZelmoraTtsEngine, ModelRunErrorsPassUnchanged)
{
    for (const char *failing : {"frontend", "flow", "vocoder"}) {
        SCOPED_TRACE(failing);
        FakeTtsModels fake;
        fake.during = [&](const char *model, ZelmoraORTRunControl &) {
            if (std::string(model) == failing)
                throw ZelmoraORTError(6, "Non-zero status code returned while running MatMul node.");
        };
        try {
            synthesize(fake);
            ADD_FAILURE() << "synthesised";
        } catch (const ZelmoraORTError &error) {
            EXPECT_EQ(error.code(), 6);
            EXPECT_EQ(error.message(), "Non-zero status code returned while running MatMul node.");
        }
    }
}
