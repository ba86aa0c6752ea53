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
    EXPECT_EQ(fields[1], "3.000");
    EXPECT_EQ(readPcm16Wav(fields[0].toStdString()).dataSize, 96000u);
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

    EXPECT_EQ(runTool({"transcribe", asrFile("speech.wav")}).exitCode, 2);
    const ToolRun missing = runTool({"transcribe", "--model", "/nowhere/model.vspl", asrFile("speech.wav")});
    EXPECT_EQ(missing.exitCode, 1);
}
