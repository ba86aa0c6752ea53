/*
 * Checks that media files become 16 kHz mono float samples and that unusable input fails with a
 * fixed message. Prepared fixtures cover the containers, while files from writeFloatWav give exact
 * control over the samples and the rate in the header. Decoding reports failure by throwing
 * VospelError, so the tables pair an input with either an expected length or a message.
 */
#include "host/archive/vospel_error.h"
#include "host/asr/audio_file_decoder.h"
#include "tests/host/asr/asr_test_support.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace {
double rms(const std::vector<float> &samples)
{
    double sum = 0;
    for (const float sample : samples)
        sum += double(sample) * sample;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}
} // namespace

TEST(AudioFileDecoder, DecodesSoundOfAnyContainerTo16kMono)
{
    // The speech lasts 5.37 s; compressed formats add a little encoder delay.
    for (const char *file : {"speech.wav", "speech.mp3", "speech.mp4"}) {
        SCOPED_TRACE(file);
        const std::vector<float> samples = AudioFileDecoder::decodeTo16kMono(asrFixture(file), {});
        EXPECT_NEAR(double(samples.size()) / 16000.0, 5.37, 0.1);
        EXPECT_GT(rms(samples), 0.01);
    }
}

TEST(AudioFileDecoder, KeepsFloatSamplesAt16kExactly)
{
    QTemporaryDir dir;
    const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "exact.wav";
    // 3e-5 is a little less than one 16-bit step (1/32768, about 3.05e-5), so a detour through
    // 16-bit samples would change it and break the exact comparison. The extremes 1 and -1 must
    // not be scaled either.
    const std::vector<float> samples {0.0f, 0.25f, -0.5f, 1.0f, -1.0f, 0.125f, 3e-5f};
    writeFloatWav(path, samples);
    EXPECT_EQ(AudioFileDecoder::decodeTo16kMono(path, {}), samples);
}

// A header may claim any rate: one no sound has fails at once instead of resampling for minutes or multiplying
// the samples without bound.
TEST(AudioFileDecoder, RefusesSampleRatesNoSoundHas)
{
    QTemporaryDir dir;
    const std::vector<float> tone(800, 0.25f);
    // 800 samples at 8000 Hz last 0.1 s and become 1600 at 16 kHz. The lowest rate expects 12800,
    // sixteen times as many, where the 2 percent tolerance leaves room for 256 samples.
    // kMaxInputRate + 1 pins the upper limit from outside.
    const struct {
        const char *name;
        std::uint32_t rate;
        std::size_t decoded; // 0: refused
    } rows[] = {
        {"farAbove", 536886912, 0},
        {"justAbove", AudioFileDecoder::kMaxInputRate + 1, 0},
        {"farBelow", 10, 0},
        {"lowest", AudioFileDecoder::kMinInputRate, 800 * 16},
        {"telephone", 8000, 800 * 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path path
            = std::filesystem::path(dir.path().toStdString()) / (std::string(row.name) + ".wav");
        writeFloatWav(path, tone, row.rate);
        try {
            const std::vector<float> samples = AudioFileDecoder::decodeTo16kMono(path, {});
            EXPECT_NE(row.decoded, 0u) << "decoded";
            EXPECT_NEAR(double(samples.size()), double(row.decoded), double(row.decoded) * 0.02);
        } catch (const VospelError &error) {
            EXPECT_EQ(row.decoded, 0u) << error.message();
            EXPECT_EQ(error.message(), "Аудио файл оқылмады.");
        }
    }
}

TEST(AudioFileDecoder, FailsWithoutSoundAndWhenCancelled)
{
    QTemporaryDir dir;
    const std::filesystem::path garbage = std::filesystem::path(dir.path().toStdString()) / "garbage.wav";
    std::ofstream(garbage) << "not a media file at all";
    // A missing file, text that isn't media and a video without sound share one message, so
    // callers can't tell them apart by it. The cancelled row uses a file that decodes otherwise,
    // which leaves the callback as the cause.
    const struct {
        const char *name;
        std::filesystem::path file;
        bool cancelled;
        const char *message;
    } rows[] = {
        {"videoOnly", asrFixture("video_only.mp4"), false, "Файлда дыбыс жолы табылмады."},
        {"missingFile", asrFixture("missing.wav"), false, "Файлда дыбыс жолы табылмады."},
        {"notMedia", garbage, false, "Файлда дыбыс жолы табылмады."},
        {"cancelled", asrFixture("speech.wav"), true, "Тану тоқтатылды."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        try {
            AudioFileDecoder::decodeTo16kMono(row.file, [&] { return row.cancelled; });
            ADD_FAILURE() << "decoded";
        } catch (const VospelError &error) {
            EXPECT_EQ(error.message(), row.message);
        }
    }
}
