/*
 * Drives the speech bridge from the app's side of its channels and checks its answers, its events
 * and the recording files it leaves. SecretaryFixture owns a private message bus, the bridge on
 * its host end and both channels on the peer end; calls go out through the method channel, and
 * events collect in one list that the tests read and clear. Microphone, permission, ticks and free
 * memory are substitutes the tests steer. Recognition uses a tiny real model unless a test passes
 * a script, and either way prepare must succeed before a transcription can.
 */
#include "engine/audio/qt_microphone_recorder.h"
#include "engine/audio/wav_file_recorder.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "host/ai_secretary_r4_bridge.h"
#include "host/archive/vspl_archive_reader.h"
#include "host/asr/audio_file_decoder.h"
#include "host/notification_center.h"
#include "host/secretary/speech_recogniser.h"
#include "host/zelmora_tts_bridge.h"
#include "tests/host/asr/asr_test_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/manual_tick_source.h"
#include "tests/support/pcm16_wav_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_microphone_permission.h"
#include "tests/support/test_paths.h"
#include "tests/support/thread_gate.h"

#include <QTemporaryDir>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
// Whole texts the user sees, compared exactly, so a change of wording in the bridge fails these
// tests.
const char *const kNotPrepared = "Алдымен тану моделін дайындаңыз.";
const char *const kMemory = "Бос жедел жады жеткіліксіз. Басқа қолданбаларды жауып, қайта көріңіз.";

EncodableMap callArguments(std::initializer_list<std::pair<const char *, EncodableValue>> entries)
{
    EncodableMap map;
    for (const auto &[key, value] : entries)
        map.emplace(key, value);
    return map;
}

EncodableValue pathList(const std::vector<fs::path> &paths)
{
    EncodableList list;
    for (const fs::path &path : paths)
        list.emplace_back(path.string());
    return list;
}

// A recogniser that answers what the test scripts, for each file in turn.
class ScriptedRecogniser : public SpeechRecogniser {
public:
    using Run = std::function<EncodableMap(const fs::path &, const Cancelled &, const Progress &)>;
    ScriptedRecogniser(fs::path path, Run run)
        : m_path(std::move(path))
        , m_run(std::move(run))
    {
    }
    const fs::path &modelPath() const override { return m_path; }
    const std::string &modelName() const override { return m_name; }
    // The speech context is not handed to the script, so a scripted test can see hotwords and
    // prompts only through what the bridge puts in its answer.
    EncodableMap transcribe(const fs::path &file, const Cancelled &cancelled, const VospelSpeechContext &,
        const Progress &progress) override
    {
        return m_run(file, cancelled, progress);
    }

private:
    fs::path m_path;
    std::string m_name = "scripted-asr";
    Run m_run;
};

// The bridge on its own bus with scripted permission, recorder source, ticks and memory, App's end of both
// channels and the events received.
class SecretaryFixture {
public:
    // With no script, makeRecogniser is left as the bridge's own default, and prepare then loads a
    // real model file. Events are listened for last, once the bridge exists to serve the channel,
    // and the pending events are run so that the subscription is in place before the first call of
    // a test.
    explicit SecretaryFixture(ScriptedRecogniser::Run scripted = {})
    {
        AiSecretaryR4Bridge::Dependencies dependencies;
        if (scripted) {
            // The script is captured by copy because the parameter ends with the constructor,
            // while recognisers are made later, at each load.
            dependencies.makeRecogniser
                = [scripted](const fs::path &path, const std::string &, std::shared_ptr<ZelmoraORTRunControl>) {
                      return std::make_shared<ScriptedRecogniser>(path, scripted);
                  };
        }
        dependencies.permission = permission;
        // The source is looked up each time a recorder is made, so a test can change it after
        // construction. Without one, a real recorder on a null audio device plays the machine that
        // has no microphone.
        dependencies.makeRecorder = [this]() -> std::unique_ptr<AudioRecorder> {
            if (!microphoneSource)
                return std::make_unique<QtMicrophoneRecorder>(QAudioDevice());
            return std::make_unique<WavFileRecorder>(*microphoneSource);
        };
        dependencies.ticks = ticks;
        // Asked afresh at each reading, which lets a test lower or raise the figure between calls.
        dependencies.availableMemory = [this] { return availableMemory.load(); };
        dependencies.recordingFolder = folder();
        bridge = std::make_unique<AiSecretaryR4Bridge>(hostEnd, std::move(dependencies));
        m_observer = NotificationCenter::defaultCenter().addObserver(
            NotificationCenter::kReleaseInactiveOnnxModels, [this](const void *) { ++releaseNotices; });
        events.listen({}, [this](const EventMessage &message) { received.push_back(message.value); });
        runPendingEvents();
    }
    // The order matters. The gate opens first, so that a transcription still held in it can end
    // before the bridge is destroyed. The observer goes because its callback captures this
    // fixture. The bridge is destroyed while its bus is still up, and the bus shuts down last.
    ~SecretaryFixture()
    {
        gate.open();
        NotificationCenter::defaultCenter().removeObserver(m_observer);
        bridge.reset();
        hostEnd.shutdown();
    }

    MethodResponse call(const std::string &method, EncodableValue args = {})
    {
        return wait(app.invokeMethod(method, std::move(args)));
    }
    // Runs a call that was started earlier through to its answer. Tests that need several calls in
    // flight keep the tasks and wait for each here.
    MethodResponse wait(QCoro::Task<MethodResponse> task)
    {
        RunTaskOptions options;
        options.quietLimit = std::chrono::seconds(120);
        return runTask(clock, std::move(task), options);
    }
    // An empty name is left out of the arguments rather than sent as empty text, so the bridge
    // falls back to its own wording for the loading status.
    MethodResponse prepare(const std::string &name = {})
    {
        EncodableMap args = callArguments({{"modelPath", asrFixture("tiny.vspl").string()}, {"expectedSha256", sha()}});
        if (!name.empty())
            args.emplace("modelName", name);
        return call("prepare", args);
    }
    // The file is hashed once for the whole test process and the digest is kept.
    static const std::string &sha()
    {
        static const std::string digest = VsplArchiveReader::sha256File(asrFixture("tiny.vspl"));
        return digest;
    }
    fs::path folder() const { return fs::path(dir.path().toStdString()); }
    // Counts every entry directly in the folder, including files a test wrote there itself, so the
    // counts hold only in tests that put nothing else in it.
    std::size_t filesInFolder() const
    {
        return std::size_t(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()));
    }
    // The "message" of every status event received since the last call, and forgets the events.
    std::vector<std::string> takeStatuses()
    {
        std::vector<std::string> statuses;
        for (const EncodableValue &event : received) {
            if (event["event"] == EncodableValue("status"))
                statuses.push_back(*event["message"].getIf<std::string>());
        }
        received.clear();
        return statuses;
    }
    // Returns the events of one kind but clears those of all kinds. Taking levels and then
    // statuses would therefore lose the statuses; a test that needs two kinds reads the received
    // list directly.
    std::vector<EncodableValue> takeEvents(const char *kind)
    {
        std::vector<EncodableValue> matching;
        for (const EncodableValue &event : received) {
            if (event["event"] == EncodableValue(kind))
                matching.push_back(event);
        }
        received.clear();
        return matching;
    }
    // Pending events run after each tick, so its level event has arrived before the next one
    // fires.
    void fireLevels(int times)
    {
        for (int i = 0; i < times; ++i) {
            ticks->fire(AiSecretaryR4Bridge::kLevelInterval);
            runPendingEvents();
        }
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives everything
    // that writes to it. For the same reason the bus stands before the bridge and the two channels
    // built on it.
    QTemporaryDir dir;
    FakeClock clock;
    ThreadGate gate;
    std::shared_ptr<ScriptedMicrophonePermission> permission = std::make_shared<ScriptedMicrophonePermission>();
    std::shared_ptr<ManualTickSource> ticks = std::make_shared<ManualTickSource>();
    std::optional<fs::path> microphoneSource = asrFixture("speech.wav");
    // 8 GiB, far above the limit of 96 MiB at which the memory watch steps in.
    std::atomic<std::uint64_t> availableMemory = std::uint64_t(8) << 30;
    std::atomic<int> releaseNotices = 0;
    BinaryMessenger hostEnd;
    std::unique_ptr<AiSecretaryR4Bridge> bridge;
    MethodChannel app {hostEnd.peer(), AiSecretaryR4Bridge::kChannelName};
    EventChannel events {hostEnd.peer(), AiSecretaryR4Bridge::kEventChannelName};
    std::vector<EncodableValue> received;

private:
    NotificationCenter::Token m_observer = 0;
};

// An empty message means that only the code is compared. The ASSERT leaves just this helper, which
// keeps error() from being read on a success, while the calling test goes on.
void expectSecretaryError(const MethodResponse &response, const std::string &code, const std::string &message = {})
{
    ASSERT_TRUE(response.isError());
    EXPECT_EQ(response.error().code, code);
    if (!message.empty()) {
        EXPECT_EQ(response.error().message.value_or(""), message);
    }
}

// Reads a number sent either as a real or as a 64-bit integer. A missing key or another type gives
// -1, which is far from every value the tests expect, so the comparison fails instead of passing
// by chance.
double number(const EncodableValue &map, const char *key)
{
    const EncodableValue &value = map[key];
    if (const double *real = value.getIf<double>())
        return *real;
    if (const std::int64_t *integer = value.getIf<std::int64_t>())
        return double(*integer);
    return -1;
}

// A null raw leaves rawText out of the map altogether, which is a different case from an empty
// text: the batch test relies on both.
EncodableMap scriptedResult(std::string text, EncodableValue raw, EncodableValue segments)
{
    EncodableMap map = callArguments({{"text", std::move(text)}, {"segments", std::move(segments)}});
    if (!raw.isNull())
        map.emplace("rawText", std::move(raw));
    return map;
}
} // namespace

TEST(AiSecretaryR4Bridge, ArgumentChecksAnswerAtOnce)
{
    SecretaryFixture fixture;
    const std::string path = asrFixture("tiny.vspl").string();
    // Each row breaks one argument. A SHA-256 digest has 64 hex digits, so dropping the first
    // gives 63 and adding an "a" gives 65; path and digits are otherwise right, and the length
    // alone must cause the refusal. Rows with an empty message check the code only.
    const struct {
        const char *name;
        const char *method;
        EncodableValue arguments;
        const char *code;
        const char *message;
    } rows[] = {
        {"prepareNoMap", "prepare", EncodableValue(), "model_missing", "Сөйлеуді тану моделі табылмады."},
        {"prepareEmptyPath", "prepare", callArguments({{"modelPath", ""}, {"expectedSha256", fixture.sha()}}),
            "model_missing", ""},
        {"digest63", "prepare", callArguments({{"modelPath", path}, {"expectedSha256", fixture.sha().substr(1)}}),
            "model_missing", ""},
        {"digest65", "prepare", callArguments({{"modelPath", path}, {"expectedSha256", fixture.sha() + "a"}}),
            "model_missing", ""},
        {"fileNoMap", "transcribeFile", EncodableValue(), "file_missing", "Аудио файл таңдалмаған."},
        {"filesNoMap", "transcribeFiles", EncodableValue(), "file_missing", "Аудио жазба таңдалмаған."},
        {"filesEmpty", "transcribeFiles", callArguments({{"paths", EncodableList {}}}), "file_missing",
            "Аудио жазба таңдалмаған."},
        {"filesNotText", "transcribeFiles", callArguments({{"paths", EncodableList {EncodableValue(1)}}}),
            "file_missing", "Аудио жазба таңдалмаған."},
        {"finishNothing", "finishRecording", EncodableValue(), "not_recording", "Дыбыс жазу басталмаған."},
        {"stopNothing", "stopRecording", EncodableValue(), "not_recording", "Дыбыс жазу басталмаған."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        expectSecretaryError(fixture.call(row.method, row.arguments), row.code, row.message);
    }
    // Method names are matched with their case, so a capital T makes this an unknown method.
    EXPECT_TRUE(fixture.call("TranscribeFile", callArguments({{"path", path}})).isNotImplemented());
    // Cancelling and disposing succeed with nothing under way, unlike finishing or stopping.
    EXPECT_TRUE(fixture.call("cancelRecording").isSuccess());
    EXPECT_TRUE(fixture.call("dispose").isSuccess());
    // The refused prepare calls above must not have asked other models to be released.
    EXPECT_EQ(fixture.releaseNotices, 0);
}

TEST(AiSecretaryR4Bridge, PrepareLoadsOnceAnnouncesTheLoadAndFailsWithoutAnEngine)
{
    SecretaryFixture fixture;
    ASSERT_TRUE(fixture.prepare("Менің моделім").isSuccess());
    // The loading status carries the name the caller gave, and the ready status the name of the
    // loaded model. The release notice is posted once, for the real load.
    EXPECT_EQ(fixture.takeStatuses(), (std::vector<std::string> {"Менің моделім дайындалуда…", "vospel-tiny дайын"}));
    EXPECT_EQ(fixture.releaseNotices, 1);

    ASSERT_TRUE(fixture.prepare().isSuccess()); // same path and digest: reused
    EXPECT_EQ(fixture.takeStatuses(), (std::vector<std::string> {"vospel-tiny дайын"}));
    EXPECT_EQ(fixture.releaseNotices, 1);

    const MethodResponse missing = fixture.call("prepare",
        callArguments({{"modelPath", (fixture.folder() / "absent.vspl").string()}, {"expectedSha256", fixture.sha()}}));
    expectSecretaryError(missing, "vospel_error");
    EXPECT_FALSE(missing.error().message.value_or("").empty());
    EXPECT_EQ(fixture.takeStatuses(), (std::vector<std::string> {"Vospel ASR дайындалуда…"}));
    // The failed load has also cost the recogniser that was ready before it: nothing falls back to
    // the earlier model.
    expectSecretaryError(fixture.call("transcribeFile", callArguments({{"path", asrFixture("speech.wav").string()}})),
        "not_prepared", kNotPrepared);

    // dispose drops the recogniser; a later prepare loads it again.
    ASSERT_TRUE(fixture.prepare().isSuccess());
    ASSERT_TRUE(fixture.call("dispose").isSuccess());
    expectSecretaryError(fixture.call("transcribeFile", callArguments({{"path", asrFixture("speech.wav").string()}})),
        "not_prepared", kNotPrepared);
    EXPECT_TRUE(fixture.prepare().isSuccess());
}

TEST(AiSecretaryR4Bridge, DictationWithoutARecogniserIsKeptAndTranscribedAfterPrepare)
{
    SecretaryFixture fixture;
    ASSERT_TRUE(fixture.call("startRecording").isSuccess());
    EXPECT_EQ(fixture.takeStatuses(), (std::vector<std::string> {"Дыбыс жазылуда…"}));
    // The path is copied now because the bridge forgets it once the recording is transcribed.
    const fs::path recording = *fixture.bridge->recordingPath();
    EXPECT_EQ(recording.parent_path(), fixture.folder());
    EXPECT_TRUE(recording.filename().string().starts_with("vospel-"));
    ASSERT_TRUE(fixture.call("finishRecording").isSuccess());
    // Finishing a second time is accepted and leaves the recording as it was.
    ASSERT_TRUE(fixture.call("finishRecording").isSuccess());

    expectSecretaryError(fixture.call("stopRecording"), "not_prepared", kNotPrepared);
    ASSERT_EQ(fixture.bridge->recordingPath(), recording); // kept again for the repeat
    ASSERT_TRUE(fs::exists(recording));

    ASSERT_TRUE(fixture.prepare().isSuccess());
    fixture.received.clear();
    const MethodResponse result = fixture.call("stopRecording");
    ASSERT_TRUE(result.isSuccess()) << result.error().message.value_or("");
    // The expected length comes from decoding the same source: samples at 16000 a second, with a
    // tolerance of 0.001 s, or 16 samples.
    const std::vector<float> spoken = AudioFileDecoder::decodeTo16kMono(asrFixture("speech.wav"), {});
    EXPECT_NEAR(number(result.value(), "duration"), double(spoken.size()) / 16000, 0.001);
    // Only the presence of a text is checked, not its words.
    EXPECT_NE(result.value()["text"].getIf<std::string>(), nullptr);
    EXPECT_FALSE(fs::exists(recording));
    EXPECT_FALSE(fixture.bridge->recordingPath());
    // Only the first and last statuses are fixed, so others may come between them.
    const std::vector<std::string> statuses = fixture.takeStatuses();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), "vospel-tiny · дыбысты тануда…");
    EXPECT_EQ(statuses.back(), "vospel-tiny дайын");
    expectSecretaryError(fixture.call("stopRecording"), "not_recording");
}

TEST(AiSecretaryR4Bridge, CancelDiscardsTheRecordingAndANewStartReplacesAKeptOne)
{
    SecretaryFixture fixture;
    ASSERT_TRUE(fixture.call("startRecording").isSuccess());
    // A start during a recording is refused, and the running one goes on, since finishing it
    // succeeds below.
    expectSecretaryError(fixture.call("startRecording"), "vospel_error", "Дыбыс жазылып жатыр.");
    const fs::path first = *fixture.bridge->recordingPath();
    ASSERT_TRUE(fixture.call("finishRecording").isSuccess());
    ASSERT_TRUE(fixture.call("startRecording").isSuccess());
    // The finished recording was never transcribed, and the new start deletes it. The one file
    // left is the new recording.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(fixture.filesInFolder(), 1u);
    ASSERT_TRUE(fixture.call("cancelRecording").isSuccess());
    EXPECT_EQ(fixture.filesInFolder(), 0u);
    expectSecretaryError(fixture.call("stopRecording"), "not_recording");

    fixture.microphoneSource.reset(); // a machine without an input device
    expectSecretaryError(fixture.call("startRecording"), "vospel_error", "Микрофоннан жазу басталмады.");
    EXPECT_EQ(fixture.filesInFolder(), 0u);
}

TEST(AiSecretaryR4Bridge, PermissionAnswers)
{
    SecretaryFixture fixture;
    fixture.permission->current = MicrophonePermission::Status::Denied;
    expectSecretaryError(fixture.call("startRecording"), "microphone_denied",
        "Микрофонға рұқсат беріңіз: Баптаулар → Zelmora → Микрофон.");

    // Cancelled while the prompt is open: the late answer reports the cancel and records nothing.
    fixture.permission->current = MicrophonePermission::Status::NotDetermined;
    // The task is kept unawaited because the call cannot answer until the prompt does. Events are
    // pumped until the bridge has asked for permission, and only then is the cancel sent.
    QCoro::Task<MethodResponse> start = fixture.app.invokeMethod("startRecording");
    while (!fixture.permission->pending)
        QCoreApplication::processEvents();
    EXPECT_TRUE(fixture.call("cancelRecording").isSuccess());
    // The answer is a grant on purpose: the cancel must win even though recording would now be
    // allowed.
    fixture.permission->answer(true);
    expectSecretaryError(fixture.wait(std::move(start)), "cancelled", "Дыбыс жазу тоқтатылды.");
    EXPECT_EQ(fixture.filesInFolder(), 0u);

    // The same prompt again without a cancel, which shows that the earlier cancel does not stick
    // to the next start.
    QCoro::Task<MethodResponse> granted = fixture.app.invokeMethod("startRecording");
    while (!fixture.permission->pending)
        QCoreApplication::processEvents();
    fixture.permission->answer(true);
    EXPECT_TRUE(fixture.wait(std::move(granted)).isSuccess());
}

TEST(AiSecretaryR4Bridge, LevelsComeFromTheSamplesOfEachTickAndTheRecordingStopsAt180Seconds)
{
    SecretaryFixture fixture;
    // One second more than the limit, so that the stop comes from the bridge and not from the end
    // of the source. The 3200 loud samples are 0.2 s at 16000 Hz, exactly one tick. The value
    // -32768 scales to a magnitude of exactly 1.0; 32767 would miss the tolerance of 1e-6.
    std::vector<std::int16_t> samples(std::size_t(181) * 16000, 0);
    for (std::size_t i = 0; i < 3200; ++i)
        samples[i] = -32768; // the first tick at full scale, the rest silence
    writePcm16Wav(fixture.folder() / "long.wav", samples, 16000);
    fixture.microphoneSource = fixture.folder() / "long.wav";
    ASSERT_TRUE(fixture.call("startRecording").isSuccess());
    fixture.received.clear();

    fixture.fireLevels(2);
    std::vector<EncodableValue> levels = fixture.takeEvents("level");
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_NEAR(number(levels[0], "rms"), 1.0, 1e-6);
    EXPECT_NEAR(number(levels[0], "seconds"), 0.2, 1e-9);
    // As an amplitude, -160 dB is 10 to the power of -160/20, or 1e-8.
    EXPECT_NEAR(number(levels[1], "rms"), 1e-8, 1e-12); // the meter's floor, -160 dB
    EXPECT_NEAR(number(levels[1], "seconds"), 0.4, 1e-9);

    // With the two ticks before, 905 ticks of 0.2 s make 181 s. Level events keep coming after the
    // limit, but their seconds stay at 180.
    fixture.fireLevels(903); // 181 s of ticks
    levels = fixture.takeEvents("level");
    ASSERT_EQ(levels.size(), 903u);
    EXPECT_DOUBLE_EQ(number(levels.back(), "seconds"), 180.0);
    EXPECT_NEAR(number(levels.back(), "rms"), 1e-8, 1e-12);

    const fs::path recording = *fixture.bridge->recordingPath();
    ASSERT_TRUE(fixture.call("finishRecording").isSuccess());
    const Pcm16WavFile wav = readPcm16Wav(recording);
    // 180 s of 16000 samples of 2 bytes each are 5760000 bytes, so nothing from the last second
    // was written.
    EXPECT_EQ(wav.dataSize, 5760000u);
    EXPECT_EQ(wav.data.size(), 5760000u);
    EXPECT_EQ(wav.sampleRate, 16000u);
    EXPECT_EQ(wav.channels, 1u);
}

TEST(AiSecretaryR4Bridge, BatchAddsTextsAndProbedDurations)
{
    // Counts the files transcribed, so that the script gives each of the three a different shape
    // of result.
    int call = 0;
    SecretaryFixture fixture(
        [&](const fs::path &, const SpeechRecogniser::Cancelled &, const SpeechRecogniser::Progress &progress) {
            progress(1.0, 2.0, "бөлік");
            switch (++call) {
            case 1:
                return scriptedResult("бір", EncodableValue(), 2);
            case 2:
                return scriptedResult("", "шикі", 1.5); // empty text, raw kept; a real count is skipped
            default:
                return scriptedResult("үш", "ҮШ", 1);
            }
        });
    std::ofstream(fixture.folder() / "a.txt") << "no sound";
    ASSERT_TRUE(fixture.prepare().isSuccess());
    fixture.received.clear();

    // No duration can be probed from these files.
    const fs::path text = fixture.folder() / "a.txt";
    MethodResponse response = fixture.call("transcribeFiles",
        callArguments({{"paths", pathList({text, text, text})}, {"hotwords", EncodableList {"Zelmora"}},
            {"contextPrompt", "кітап"}}));
    ASSERT_TRUE(response.isSuccess()) << response.error().message.value_or("");
    // Texts are joined by a space and empty ones skipped. For the raw text, the first file has no
    // rawText and lends its text, and the second adds its raw one though its text is empty. The
    // segments are 2 + 1, as 1.5 is not an integer.
    EXPECT_EQ(response.value()["text"], EncodableValue("бір үш"));
    EXPECT_EQ(response.value()["rawText"], EncodableValue("бір шикі ҮШ"));
    EXPECT_EQ(response.value()["duration"], EncodableValue(0.0));
    EXPECT_EQ(response.value()["segments"], EncodableValue(3));
    EXPECT_EQ(response.value()["model"], EncodableValue("scripted-asr"));
    EXPECT_EQ(response.value()["contextAwareness"], EncodableValue(true));
    std::vector<EncodableValue> progress;
    std::vector<std::string> statuses;
    // Both kinds are sorted in one pass, since either helper would clear the other's events.
    for (const EncodableValue &event : fixture.received) {
        if (event["event"] == EncodableValue("progress"))
            progress.push_back(event);
        else
            statuses.push_back(*event["message"].getIf<std::string>());
    }
    EXPECT_EQ(statuses,
        (std::vector<std::string> {
            "scripted-asr · 1/3 аудио", "scripted-asr · 2/3 аудио", "scripted-asr · 3/3 аудио"}));
    ASSERT_EQ(progress.size(), 3u);
    // The script reports a total of 2.0, but the event's total comes from the probed durations.
    // These are zero here, and 0.001 stands in their place.
    EXPECT_EQ(progress[0]["total"], EncodableValue(0.001));
    EXPECT_EQ(progress[0]["processed"], EncodableValue(1.0));
    // A partial text starts with what the earlier files gave: "бір" from the first, nothing from
    // the second.
    EXPECT_EQ(progress[2]["partial"], EncodableValue("бір бөлік"));

    // Durations come from the containers.
    call = 0;
    fixture.received.clear();
    response = fixture.call(
        "transcribeFiles", callArguments({{"paths", pathList({asrFixture("speech.wav"), asrFixture("speech.mp4")})}}));
    ASSERT_TRUE(response.isSuccess());
    const double seconds = double(AudioFileDecoder::decodeTo16kMono(asrFixture("speech.wav"), {}).size()) / 16000;
    // Both files are expected to last about as long as the decoded WAV, hence twice its seconds.
    // The tolerance of 0.1 s leaves room for what the compressed container states.
    EXPECT_NEAR(number(response.value(), "duration"), 2 * seconds, 0.1);
}

TEST(AiSecretaryR4Bridge, CancelReachesEveryJobQueuedOrRunningAndNoLaterCallRevivesIt)
{
    // The exchange lets only the first transcription enter the gate; the ones after it run
    // straight through.
    std::atomic<bool> hold = true;
    // The script is needed to build the fixture whose gate it uses, so it reaches the fixture
    // through this pointer. It must be set before the first transcription.
    SecretaryFixture *self = nullptr;
    SecretaryFixture fixture(
        [&](const fs::path &, const SpeechRecogniser::Cancelled &cancelled, const SpeechRecogniser::Progress &) {
            if (hold.exchange(false))
                self->gate.enter();
            if (cancelled())
                throw std::runtime_error("Тану тоқтатылды. Аудио жазбалар сақталды.");
            return scriptedResult("мәтін", EncodableValue(), 1);
        });
    self = &fixture;
    ASSERT_TRUE(fixture.prepare().isSuccess());
    const EncodableMap two = callArguments({{"paths", pathList({"/a.wav", "/b.wav"})}});
    // The first job is held inside the recogniser, the second waits behind it, the cancel lands on
    // both, and the third is sent only after the cancel has been answered. The gate opens last, so
    // no job can finish early.
    QCoro::Task<MethodResponse> running = fixture.app.invokeMethod("transcribeFiles", two);
    fixture.gate.processEventsUntilEntered();
    QCoro::Task<MethodResponse> queued = fixture.app.invokeMethod("transcribeFiles", two);
    EXPECT_TRUE(fixture.call("cancelRecording").isSuccess());
    QCoro::Task<MethodResponse> later = fixture.app.invokeMethod("transcribeFiles", two);
    fixture.gate.open();
    expectSecretaryError(fixture.wait(std::move(running)), "vospel_error", "Тану тоқтатылды. Аудио жазбалар сақталды.");
    // The wording tells the two apart: the running job reports the script's own error, while the
    // queued one is ended by the bridge without reaching the script.
    expectSecretaryError(fixture.wait(std::move(queued)), "vospel_error", "Тану тоқтатылды. Жазбалар сақталды.");
    const MethodResponse after = fixture.wait(std::move(later));
    ASSERT_TRUE(after.isSuccess());
    // One text for each of the two files, which shows that the third job ran in full.
    EXPECT_EQ(after.value()["text"], EncodableValue("мәтін мәтін"));
}

TEST(AiSecretaryR4Bridge, MemoryPressureDropsTheRecogniser)
{
    SecretaryFixture fixture;
    ASSERT_TRUE(fixture.prepare().isSuccess());
    // 95 << 20 is 99614720 bytes against a limit of 100663296.
    fixture.availableMemory = 95 << 20; // under 96 MiB: the watch cancels at its first tick
    expectSecretaryError(fixture.call("transcribeFile", callArguments({{"path", asrFixture("speech.wav").string()}})),
        "memory_pressure", kMemory);
    // The watch must end with its transcription, or ticks would go on for a job that is over.
    EXPECT_EQ(fixture.ticks->running(AiSecretaryR4Bridge::kMemoryWatchInterval), 0u);
    // Memory is back above the limit, so not_prepared can only mean that the recogniser was
    // dropped.
    fixture.availableMemory = 97 << 20;
    expectSecretaryError(fixture.call("transcribeFile", callArguments({{"path", asrFixture("speech.wav").string()}})),
        "not_prepared", kNotPrepared);
    ASSERT_TRUE(fixture.prepare().isSuccess());
    EXPECT_TRUE(
        fixture.call("transcribeFile", callArguments({{"path", asrFixture("speech.wav").string()}})).isSuccess());
}

TEST(AiSecretaryR4Bridge, FailuresThatSpeakOfMemoryAnswerMemoryPressure)
{
    // Captured by reference, so each row changes what the one prepared recogniser throws.
    std::string failure;
    SecretaryFixture fixture(
        [&](const fs::path &, const SpeechRecogniser::Cancelled &, const SpeechRecogniser::Progress &) -> EncodableMap {
            throw std::runtime_error(failure);
        });
    ASSERT_TRUE(fixture.prepare().isSuccess());
    // The code is chosen from the words of the error, in English whatever the case of the letters,
    // or in Kazakh. Nothing is prepared again between rows, so each later row also shows that such
    // a failure left the recogniser loaded, unlike real pressure seen by the watch.
    const struct {
        const char *description;
        const char *code;
    } rows[] = {{"std::bad_alloc", "memory_pressure"}, {"Out Of Memory in arena", "memory_pressure"},
        {"Жады жетпеді", "memory_pressure"}, {"Аудио файл оқылмады.", "vospel_error"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.description);
        failure = row.description;
        const MethodResponse response = fixture.call("transcribeFile", callArguments({{"path", "/x.wav"}}));
        // A memory failure is answered with the fixed text, and another one with its own words
        // unchanged.
        expectSecretaryError(response, row.code, std::string(row.code) == "vospel_error" ? row.description : kMemory);
    }
    // A failure for another reason keeps the recogniser.
    failure = "x";
    expectSecretaryError(fixture.call("transcribeFile", callArguments({{"path", "/x.wav"}})), "vospel_error", "x");
}

TEST(AiSecretaryR4Bridge, TheSynthesisBridgePreparingDropsAnIdleRecogniser)
{
    SecretaryFixture fixture;
    // Both bridges share one bus, each on its own channel. This one is declared after the fixture
    // and so is destroyed before the bus it uses.
    ZelmoraTtsBridge synthesis(fixture.hostEnd);
    MethodChannel tts(fixture.hostEnd.peer(), ZelmoraTtsBridge::kChannelName);
    ASSERT_TRUE(fixture.prepare().isSuccess());
    const fs::path voice = fs::path(testPaths::build(QString()).toStdString()) / "test-models" / "tts_tiny.vspl";
    const MethodResponse prepared = fixture.wait(tts.invokeMethod("prepare",
        callArguments({{"modelPath", voice.string()}, {"expectedSha256", VsplArchiveReader::sha256File(voice)}})));
    ASSERT_TRUE(prepared.isSuccess()) << prepared.error().message.value_or("");
    expectSecretaryError(fixture.call("transcribeFile", callArguments({{"path", asrFixture("speech.wav").string()}})),
        "not_prepared", kNotPrepared);
    // And the recogniser's load drops the idle synthesiser in turn.
    ASSERT_TRUE(fixture.prepare().isSuccess());
    // Tokens and stress marks are given in equal number, and the output folder exists, so that the
    // dropped model is the reason left for the refusal.
    EncodableMap synth = callArguments({{"tokens", EncodableList {1, 10, 2}}, {"stress", EncodableList {0, 0, 0}},
        {"outputPath", (fixture.folder() / "clip.wav").string()}});
    expectSecretaryError(fixture.wait(tts.invokeMethod("synthesizeToFile", synth)), "not_prepared");
}
