/*
 * Drives the tool's audio commands, merge-audio, dictate, transcribe and synthesize, as separate
 * processes and checks the files they leave, their tab-separated output and their exit codes.
 * Inputs are tones written on the spot or small fixtures and models from the test build. Most runs
 * go through runTool; synthesize reads phoneme lines from its standard input, so its main case
 * starts the process itself.
 */
#include "tests/host/asr/asr_test_support.h"
#include "tests/support/pcm16_wav_fixture.h"
#include "tool_run.h"

#include <QDir>
#include <QTemporaryDir>

namespace {
QString asrFile(const char *name)
{
    return QString::fromStdString(asrFixture(name).string());
}
} // namespace

TEST(SpeechCommands, MergeAudioPrintsTheMergedFileAndItsLength)
{
    QTemporaryDir dir;
    const std::filesystem::path a = dir.path().toStdString() + "/a.wav";
    const std::filesystem::path b = dir.path().toStdString() + "/b.wav";
    writePcm16Wav(a, pcm16Tone(1.5, 16000), 16000);
    writePcm16Wav(b, pcm16Tone(1.5, 44100, 2), 44100, 2);
    const ToolRun merged = runTool({"merge-audio", QString::fromStdString(a), QString::fromStdString(b)});
    ASSERT_EQ(merged.exitCode, 0) << merged.err.toStdString();
    const QList<QByteArray> fields = merged.out.trimmed().split('\t');
    ASSERT_EQ(fields.size(), 2);
    // 1.5 s and 1.5 s make 3.000, printed with a point although runTool sets a locale whose
    // decimal mark is a comma.
    EXPECT_EQ(fields[1], "3.000");
    // 3 s at 16000 samples a second and 2 bytes a sample is 96000 bytes, so the 44.1 kHz stereo
    // clip was resampled and mixed down to one channel.
    EXPECT_EQ(readPcm16Wav(fields[0].toStdString()).dataSize, 96000u);
    // The tool chose this path, so the clean-up of the temporary folder cannot be relied on to
    // remove the file.
    QFile::remove(QString::fromUtf8(fields[0]));

    const ToolRun refused = runTool({"merge-audio", asrFile("video_only.mp4")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "zelmora-tool merge-audio: audio_export: video_only.mp4: дыбыс жолы табылмады.\n");
}

TEST(SpeechCommands, DictateAndTranscribeGiveTheSameTextForTheSameSound)
{
    const QString model = asrFile("tiny.vspl");
    const ToolRun dictated = runTool({"dictate", "--model", model, "--wav", asrFile("speech.wav")});
    ASSERT_EQ(dictated.exitCode, 0) << dictated.err.toStdString();
    const ToolRun transcribed = runTool({"transcribe", "--model", model, asrFile("speech.wav")});
    ASSERT_EQ(transcribed.exitCode, 0) << transcribed.err.toStdString();
    EXPECT_FALSE(dictated.out.trimmed().isEmpty());
    // The recording is the file's sound rewritten as 16 kHz mono 16-bit, so the texts agree.
    EXPECT_EQ(dictated.out, transcribed.out);
    // The dictation's recording was deleted after its transcription.
    const QDir tmp(QDir::homePath() + "/.cache/zelmora-tool/tmp");
    EXPECT_TRUE(tmp.entryList({"vospel-*"}, QDir::Files).isEmpty());

    // A model option left out is a usage error, exit 2; a model path that does not exist is a
    // failed run, exit 1.
    EXPECT_EQ(runTool({"transcribe", asrFile("speech.wav")}).exitCode, 2);
    const ToolRun missing = runTool({"transcribe", "--model", "/nowhere/model.vspl", asrFile("speech.wav")});
    EXPECT_EQ(missing.exitCode, 1);
}

TEST(SpeechCommands, SynthesizeWritesOneClipPerPhonemeLineAndTheTotals)
{
    QTemporaryDir dir;
    QProcess tool;
    tool.setProcessEnvironment(kazakhDesktop());
    tool.start(testPaths::build(QStringLiteral("bin/zelmora-tool")),
        {"synthesize", "--archive", testPaths::build(QStringLiteral("test-models/tts_tiny.vspl")), "--voice", "1",
            dir.path()});
    // Columns are split by tabs: phoneme ids, then one number for each id (six and six, four and
    // four); the first line also has a third field, which the last omits. The empty line still
    // counts, so the second clip is named 3.wav.
    tool.write("1 10 11 12 6 2\t0 0 1 0 0 0\tx\n\n1 20 21 2\t0 1 0 0\n");
    // Closing the channel marks the end of the input, without which a tool reading to the end
    // would wait on.
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QList<QByteArray> lines = tool.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("1\t"));
    EXPECT_TRUE(lines[1].startsWith("3\t")) << "a line without phonemes gives no clip";
    EXPECT_TRUE(lines[2].startsWith("total\t"));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.wav"}, QDir::Files), (QStringList {"1.wav", "3.wav"}));
    EXPECT_EQ(readPcm16Wav((dir.path() + "/1.wav").toStdString()).sampleRate, 16000u);

    EXPECT_EQ(runTool({"synthesize", dir.path()}).exitCode, 2);
    EXPECT_EQ(runTool({"synthesize", "--archive", "/nowhere/model.vspl", dir.path()}).exitCode, 1);
}
