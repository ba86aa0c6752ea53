/*
 * Drives voice capture with a fake clock, a scripted permission and recorders that need no
 * microphone. A start asks for permission, obtains a recorder from a factory and then reports a
 * level every 100 ms until stop or cancel. Stop returns the path of the file, while cancel removes
 * it. The recorder is made at the first permitted start and kept for later ones, which the
 * fixture's counter makes visible.
 */
#include "app/services/secretary/ai_secretary_state_error.h"
#include "app/services/secretary/ai_voice_capture.h"
#include "engine/audio/wav_file_recorder.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pcm16_wav_fixture.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_microphone_permission.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A recorder whose meter reads the levels given, in turn; it writes an empty file.
class ScriptedRecorder final : public AudioRecorder {
public:
    explicit ScriptedRecorder(std::vector<float> levels)
        : m_levels(std::move(levels))
    {
    }
    bool record(const std::filesystem::path &file, double) override
    {
        // Opening for writing is enough to create the file, which is closed again as the temporary
        // goes out of scope.
        QFile(QString::fromStdString(file.string())).open(QIODevice::WriteOnly);
        return true;
    }
    // Levels are in decibels and start over after the last one. The list must not be empty, as the
    // modulo would then divide by zero.
    float updateMetersAndAveragePower() override { return m_levels[m_next++ % m_levels.size()]; }
    // Constant, so the rising seconds the tests expect must come from the clock and not from the
    // recorder.
    double currentTime() const override { return 0; }
    void stop() override { }

private:
    std::vector<float> m_levels;
    std::size_t m_next = 0;
};

// Member order matters: capture refers to the clock, the permission and the counter, so they are
// declared before it and destroyed after it.
struct CaptureFixture {
    QTemporaryDir scratch;
    FakeClock clock;
    ScriptedMicrophonePermission permission;
    int recordersMade = 0;
    // Looked up when the factory runs, not when capture is built, so a test can set it after
    // making the fixture.
    std::function<std::unique_ptr<AudioRecorder>()> makeRecorder;
    DeviceAiVoiceCapture capture {clock, permission, [this] {
                                      ++recordersMade;
                                      return makeRecorder();
                                  }};
    std::vector<std::pair<double, double>> levels;

    void start(const QString &path)
    {
        runTask(clock,
            capture.start(path, [this](double amplitude, double seconds) { levels.emplace_back(amplitude, seconds); }));
    }
};

TEST(DeviceAiVoiceCapture, RecordsA16kMonoWavFromTheRecorder)
{
    CaptureFixture f;
    const std::filesystem::path source = f.scratch.filePath(u"source.wav"_s).toStdString();
    writePcm16Wav(source, pcm16Tone(1.0, 16000), 16000);
    f.makeRecorder = [source] { return std::make_unique<WavFileRecorder>(source); };
    const QString path = f.scratch.filePath(u"note.wav"_s);
    f.start(path);
    f.clock.advance(300ms);
    // Levels arrive at 100, 200 and 300 ms.
    EXPECT_EQ(f.levels.size(), 3u);
    EXPECT_EQ(runTask(f.clock, f.capture.stop()), path);
    const Pcm16WavFile wav = readPcm16Wav(path.toStdString());
    EXPECT_EQ(wav.sampleRate, 16000u);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bitsPerSample, 16);
    // One second of 16000 mono samples at 2 bytes each gives 32000 bytes. The fake clock moved by
    // 300 ms only, so the length follows the source file, not the clock.
    EXPECT_EQ(wav.dataSize, 32000u);

    const QString cancelled = f.scratch.filePath(u"cancelled.wav"_s);
    f.start(cancelled);
    f.clock.advance(100ms);
    runTask(f.clock, f.capture.cancel());
    EXPECT_FALSE(QFile::exists(cancelled));
    // The second start went through the same recorder.
    EXPECT_EQ(f.recordersMade, 1);
}

TEST(DeviceAiVoiceCapture, ReportsLinearLevelsAndSecondsFromEachStart)
{
    CaptureFixture f;
    f.makeRecorder = [] { return std::make_unique<ScriptedRecorder>(std::vector<float> {-60, 0, -20}); };
    f.start(f.scratch.filePath(u"a.wav"_s));
    f.clock.advance(300ms);
    runTask(f.clock, f.capture.stop());
    f.clock.advance(1s); // no level after stop
    f.start(f.scratch.filePath(u"b.wav"_s));
    f.clock.advance(100ms);
    ASSERT_EQ(f.levels.size(), 4u);
    // Amplitude is 10^(dB / 20): -60 gives 0.001, 0 gives 1 and -20 gives 0.1. The fourth level
    // comes from the second start, so its seconds count from 0 again instead of going on from 0.3.
    const double expected[][2] = {{0.001, 0.1}, {1, 0.2}, {0.1, 0.3}, {0.001, 0.1}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(f.levels[i].first, expected[i][0], 1e-9);
        EXPECT_DOUBLE_EQ(f.levels[i].second, expected[i][1]);
    }
}

TEST(DeviceAiVoiceCapture, MakesNoRecorderBeforeAStart)
{
    // makeRecorder stays empty on purpose: calling it would throw, so stop and cancel must manage
    // without a recorder.
    CaptureFixture f;
    EXPECT_EQ(runTask(f.clock, f.capture.stop()), std::nullopt);
    runTask(f.clock, f.capture.cancel());
    EXPECT_EQ(f.recordersMade, 0);
}

TEST(DeviceAiVoiceCapture, AsksForTheMicrophone)
{
    CaptureFixture f;
    f.makeRecorder = [] { return std::make_unique<ScriptedRecorder>(std::vector<float> {0}); };
    f.permission.current = MicrophonePermission::Status::Denied;
    try {
        f.start(f.scratch.filePath(u"a.wav"_s));
        ADD_FAILURE() << "started";
    } catch (const AiSecretaryStateError &error) {
        EXPECT_EQ(error.message(), u"Микрофонға рұқсат беріңіз: Баптаулар → Zelmora → Микрофон."_s);
    }
    EXPECT_EQ(f.recordersMade, 0);

    f.permission.current = MicrophonePermission::Status::NotDetermined;
    // Started without waiting, because the task cannot finish until the prompt is answered on the
    // next line. Running it to the end here would stall.
    QCoro::Task<> starting = f.capture.start(f.scratch.filePath(u"b.wav"_s), {});
    f.permission.answer(true);
    runTask(f.clock, std::move(starting));
    EXPECT_EQ(f.recordersMade, 1);
}

} // namespace
