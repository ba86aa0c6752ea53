/*
 * Joins small generated recordings, and the sound of stored video fixtures, and checks the
 * resulting WAV or the refusal. Inputs are written to one temporary folder and the joiner writes
 * to another, so counting the entries of the second shows whether a refused or cancelled join left
 * something behind. Successful joins are read back and compared by header fields and by bytes.
 * Refusals go through a helper that turns the joiner's exception into its message, so a row of a
 * table needs only the files and the expected text.
 */
#include "host/asr/audio_file_decoder.h"
#include "host/voice_audio/ai_voice_audio_batch.h"
#include "host/voice_audio/ai_voice_audio_export_error.h"
#include "tests/host/asr/asr_test_support.h"
#include "tests/support/pcm16_wav_fixture.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
class AiVoiceAudioBatchTest : public testing::Test {
protected:
    fs::path input(const std::string &name) const { return fs::path(m_inputs.path().toStdString()) / name; }
    fs::path output() const { return fs::path(m_outputs.path().toStdString()); }
    std::size_t outputCount() const
    {
        // Counts the folder's direct entries by walking from the first to the end iterator;
        // whatever kind of entry is left over counts.
        return std::size_t(std::distance(fs::directory_iterator(output()), fs::directory_iterator()));
    }
    fs::path tone(const std::string &name, double seconds, std::uint32_t rate = 16000, std::uint16_t channels = 1)
    {
        writePcm16Wav(input(name), pcm16Tone(seconds, rate, channels), rate, channels);
        return input(name);
    }
    // The limit defaults to the joiner's own maximum; tests lower it to reach the refusal with a
    // few kilobytes instead of a huge file.
    fs::path join(const std::vector<fs::path> &files, double separator = 0,
        const AiVoiceAudioBatch::Cancelled &cancelled = {}, std::uint64_t limit = AiVoiceAudioBatch::kMaxDataBytes)
    {
        return AiVoiceAudioBatch::join(files, separator, cancelled, output(), limit);
    }
    // The joiner's message, and that it left nothing behind.
    std::string failure(const std::vector<fs::path> &files, double separator = 0,
        const AiVoiceAudioBatch::Cancelled &cancelled = {}, std::uint64_t limit = AiVoiceAudioBatch::kMaxDataBytes)
    {
        // Only the joiner's own error type is caught, so another exception escapes and fails the
        // test. A join that succeeds returns "<joined>", which equals none of the expected
        // messages. The count of zero holds only if the test has no earlier output in the folder.
        try {
            join(files, separator, cancelled, limit);
        } catch (const AiVoiceAudioExportError &error) {
            EXPECT_EQ(outputCount(), 0u);
            return error.message();
        }
        return "<joined>";
    }

    QTemporaryDir m_inputs;
    QTemporaryDir m_outputs;
};

// Views the samples as they lie in memory, two bytes each, which matches WAV data on a
// little-endian machine.
std::vector<std::uint8_t> bytesOf(const std::vector<std::int16_t> &samples)
{
    const auto *begin = reinterpret_cast<const std::uint8_t *>(samples.data());
    return std::vector<std::uint8_t>(begin, begin + samples.size() * 2);
}
} // namespace

TEST_F(AiVoiceAudioBatchTest, RewritesEachFileAs16kMonoAndWritesTheHeaderLast)
{
    const fs::path mono = tone("mono.wav", 1.5);
    // 44.1 kHz stereo has to be both resampled and mixed down; its 1.5 s must then take as many
    // bytes as the mono file's.
    const fs::path stereo = tone("stereo.wav", 1.5, 44100, 2);
    const fs::path merged = join({mono, stereo});

    EXPECT_EQ(merged.parent_path(), output());
    EXPECT_TRUE(merged.filename().string().starts_with("zelmora-audio-"));
    EXPECT_EQ(merged.extension(), ".wav");
    const Pcm16WavFile wav = readPcm16Wav(merged);
    // The RIFF size leaves out its own tag and size field, 8 bytes, and the data size leaves out
    // the whole 44-byte header: 96000 bytes of sound give a 96044-byte file and a RIFF size of
    // 96036.
    EXPECT_EQ(wav.riffSize, wav.fileSize - 8);
    EXPECT_EQ(wav.dataSize, wav.fileSize - 44);
    EXPECT_EQ(wav.sampleRate, 16000u);
    EXPECT_EQ(wav.channels, 1u);
    EXPECT_EQ(wav.byteRate, 32000u);
    EXPECT_EQ(wav.blockAlign, 2u);
    EXPECT_EQ(wav.bitsPerSample, 16u);
    EXPECT_EQ(wav.dataSize, 96000u); // 3.0 s
    // The recorder's own format passes unchanged.
    const std::vector<std::uint8_t> first = bytesOf(pcm16Tone(1.5, 16000));
    // Compares only the first 48000 bytes, the part that came from the mono file; the resampled
    // part has no exact bytes to expect.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), wav.data.begin()));
    // Both inputs unchanged.
    EXPECT_EQ(readPcm16Wav(stereo).data, bytesOf(pcm16Tone(1.5, 44100, 2)));
}

TEST_F(AiVoiceAudioBatchTest, TakesTheSoundTrackOfAVideo)
{
    const fs::path merged = join({asrFixture("speech.mp4")});
    const std::vector<float> expected = AudioFileDecoder::decodeTo16kMono(asrFixture("speech.mp4"), {});
    // Without this, a decoder that returned nothing would make the size check below compare zero
    // with zero.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(readPcm16Wav(merged).dataSize, expected.size() * 2);
}

TEST_F(AiVoiceAudioBatchTest, SeparatorIsSilenceOfAtMostOneSecondBetweenFiles)
{
    const fs::path a = tone("a.wav", 0.1);
    const fs::path b = tone("b.wav", 0.1);
    // 0.1 s at 16000 samples a second and 2 bytes a sample.
    const std::size_t part = 3200;
    // One second of silence is 32000 bytes, so 0.5 s gives 16000. A separator of 2.5 s is cut to
    // one second, and a negative one counts as none.
    const struct {
        const char *name;
        double separator;
        std::size_t silence;
    } rows[] = {{"none", 0, 0}, {"negative", -1, 0}, {"half", 0.5, 16000}, {"cutToOneSecond", 2.5, 32000}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Pcm16WavFile wav = readPcm16Wav(join({a, b}, row.separator));
        // Fatal on a mismatch, because the iterators below would run outside shorter data.
        ASSERT_EQ(wav.data.size(), 2 * part + row.silence); // none after the last file
        EXPECT_TRUE(std::all_of(wav.data.begin() + part, wav.data.begin() + part + row.silence,
            [](std::uint8_t byte) { return byte == 0; }));
        EXPECT_EQ(std::vector<std::uint8_t>(wav.data.end() - part, wav.data.end()), bytesOf(pcm16Tone(0.1, 16000)));
    }
}

TEST_F(AiVoiceAudioBatchTest, RefusalsLeaveNoOutput)
{
    const fs::path good = tone("good.wav", 0.2);
    std::ofstream(input("notes.txt")) << "Бұл дыбыс емес.\n";
    writePcm16Wav(input("empty.wav"), {}, 16000);
    // Every entry names the same readable file, so only the number of entries can cause the
    // refusal.
    const std::vector<fs::path> tooMany(1001, good);
    // Two rows put a good file before the bad one, so an earlier success must not leave a partial
    // result. A file without a sound track and a track without samples get different messages, and
    // both begin with the bare file name.
    const struct {
        const char *name;
        std::vector<fs::path> files;
        std::string message;
    } rows[] = {
        {"noFiles", {}, "Аудио жазбаларды таңдаңыз."},
        {"thousandAndOne", tooMany, "Аудио жазбаларды таңдаңыз."},
        {"videoOnly", {good, asrFixture("video_only.mp4")}, "video_only.mp4: дыбыс жолы табылмады."},
        {"textFile", {input("notes.txt")}, "notes.txt: дыбыс жолы табылмады."},
        {"missingFile", {input("absent.wav")}, "absent.wav: дыбыс жолы табылмады."},
        {"noSamples", {good, input("empty.wav")}, "empty.wav: дыбысты оқу сәтсіз."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failure(row.files), row.message);
    }
}

TEST_F(AiVoiceAudioBatchTest, SizeLimitCountsSamplesAndSilence)
{
    const fs::path a = tone("a.wav", 0.1); // 3200 bytes
    const char *tooLarge = "Біріктірілген аудио тым үлкен. Жазбаларды бірнеше бөлікке шығарыңыз.";
    // Two parts make 6400 bytes: a limit of 6399 refuses them and 6400 lets them through, so the
    // limit itself is still allowed.
    EXPECT_EQ(failure({a, a}, 0, {}, 6399), tooLarge);
    const fs::path exact = join({a, a}, 0, {}, 6400);
    EXPECT_EQ(readPcm16Wav(exact).dataSize, 6400u);
    // The next call of failure() expects an empty output folder.
    fs::remove(exact);
    // Silence that would pass the limit is refused too, so the header's sizes cannot wrap.
    EXPECT_EQ(failure({a, a}, 0.5, {}, 6400 + 15999), tooLarge);
}

TEST_F(AiVoiceAudioBatchTest, CancelStopsBeforeTheNextFileOrPiece)
{
    const fs::path a = tone("a.wav", 3); // several pieces
    const char *cancelled = "Аудионы шығару тоқтатылды. Бастапқы жазбалар сақталды.";
    EXPECT_EQ(failure({a}, 0, [] { return true; }), cancelled);
    int asked = 0;
    // Answers no three times and yes from the fourth question on, so the stop comes after the join
    // is under way. If the joiner asked fewer than four times, it would finish and the message
    // would not match.
    EXPECT_EQ(failure({a, a}, 0, [&] { return ++asked > 3; }), cancelled);
    EXPECT_EQ(readPcm16Wav(a).data, bytesOf(pcm16Tone(3, 16000)));
}

TEST_F(AiVoiceAudioBatchTest, OutputThatCannotBeOpenedLeavesNoFile)
{
    const fs::path a = tone("a.wav", 0.1);
    const fs::path missing = output() / "gone";
    // Calls the joiner directly, since the fixture's join() always passes the existing output
    // folder. The missing folder must not be created on the way.
    EXPECT_THROW(AiVoiceAudioBatch::join({a}, 0, {}, missing), std::runtime_error);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(outputCount(), 0u);
}
