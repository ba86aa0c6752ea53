/*
 * Runs the engine on an archive read from disk, so loading the models, running them and encoding
 * the WAV are exercised together. Two engines built from one path must give the same bytes for a
 * seed, the clip length must follow from the token durations, and a digest mismatch must surface
 * as the reader's error. The archive has to be built before these tests run.
 */
#include "host/archive/zelmora_tts_archive_reader.h"
#include "host/archive/zelmora_tts_error.h"
#include "host/inference/zelmora_ort_run_control.h"
#include "host/tts/zelmora_tts_engine.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

namespace {
// Written at build time by tools/make_tts_test_archive.py: 4 frames per token, hop 16, 16000 Hz, three voices.
std::filesystem::path tinyArchivePath()
{
    return std::filesystem::path(testPaths::build(QString()).toStdString()) / "test-models" / "tts_tiny.vspl";
}

// Six tokens at 4 frames each make the 24 frames counted below. The 6 just before the closing 2 is
// what earns the clip its final pause.
const std::vector<std::int64_t> kTokens {1, 10, 11, 12, 6, 2};
const std::vector<std::int64_t> kStress {0, 0, 1, 0, 0, 0};

std::vector<std::uint8_t> wavFor(const ZelmoraTtsEngine &engine, std::uint64_t seed)
{
    ZelmoraORTRunControl control;
    return engine.synthesizeWav(kTokens, kStress, 1, 1.0f, std::nullopt, seed, control).wav;
}
} // namespace

TEST(ZelmoraTtsEngineArchive, SynthesisIsByteIdenticalForASeed)
{
    const ZelmoraTtsEngine engine(tinyArchivePath(), ZelmoraTtsArchiveReader::sha256File(tinyArchivePath()));
    EXPECT_EQ(engine.modelURL(), tinyArchivePath());
    EXPECT_EQ(engine.config().version, "0.3.1-tiny");
    // With no digest given, the engine must behave exactly as the one built with the matching
    // digest.
    const ZelmoraTtsEngine second(tinyArchivePath(), std::nullopt);

    const std::vector<std::uint8_t> wav = wavFor(engine, 7);
    EXPECT_EQ(wavFor(second, 7), wav);
    EXPECT_EQ(wavFor(engine, 7), wav); // nothing carries over between calls
    EXPECT_NE(wavFor(engine, 8), wav);
    // Seed 0 stands for 42, so the two clips are equal.
    EXPECT_EQ(wavFor(engine, 0), wavFor(engine, 42));
}

TEST(ZelmoraTtsEngineArchive, ClipIsTrimmedByTheFrontendDurationsAndEndsInAPause)
{
    const ZelmoraTtsEngine engine(tinyArchivePath(), std::nullopt);
    ZelmoraORTRunControl control;
    // The stress gives durations 2, 2, 3, 2, 2, 2. The sample count is 384 - 16 - 16 + 400 = 752,
    // so the WAV holds 1548 bytes.
    const ZelmoraTtsEngine::Synthesis result = engine.synthesizeWav(kTokens, kStress, 1, 1.0f, 4, 3, control);
    // 24 frames of 16 samples; every duration is stress + 2: one frame cut at the start, 2 + 2 - 3 at the end.
    const std::size_t samples = 24 * 16 - 16 - 16 + 400;
    ASSERT_EQ(result.wav.size(), 44 + 2 * samples);
    EXPECT_EQ(result.sampleRate, 16000);
    EXPECT_DOUBLE_EQ(result.durationSec, samples / 16000.0);
    bool spoken = false;
    // Skips the 44 header bytes and the last 800 bytes, which are the 400 pause samples at 2 bytes
    // each.
    for (std::size_t i = 44; i < result.wav.size() - 800; ++i)
        spoken = spoken || result.wav[i] != 0;
    EXPECT_TRUE(spoken);
    EXPECT_EQ(std::vector<std::uint8_t>(result.wav.end() - 800, result.wav.end()), std::vector<std::uint8_t>(800, 0));
}

TEST(ZelmoraTtsEngineArchive, ConstructionFailuresComeFromTheReader)
{
    try {
        // As long as a SHA-256 in hex, but not the digest of this archive.
        const ZelmoraTtsEngine engine(tinyArchivePath(), std::string(64, 'a'));
        ADD_FAILURE() << "built";
    } catch (const ZelmoraTtsError &error) {
        EXPECT_EQ(error.message(), "Zelmora TTS модель файлының бүтіндігі расталмады.");
    }
}
