/*
 * Drives the export bridge from the app's side: a call goes through the method channel to the host
 * end, the bridge hands the paths to the joiner, and the answer comes back as a task that the
 * fixture runs to its end. The inputs are WAV files written by each test, so durations and byte
 * counts can be checked exactly. The merge callback and the test share a gate, which holds a merge
 * at a chosen file while the test makes another call. Such a test must wait until the gate is
 * entered, make its call, and only then open the gate.
 */
#include "engine/method_channel.h"
#include "engine/private_temp_dir.h"
#include "host/ai_voice_audio_export_bridge.h"
#include "host/voice_audio/ai_voice_audio_batch.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pcm16_wav_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/thread_gate.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
const char *const kChooseOrWait = "Аудио жазбаларды таңдаңыз немесе ағымдағы шығарудың аяқталуын күтіңіз.";
const char *const kCancelled = "Аудионы шығару тоқтатылды. Бастапқы жазбалар сақталды.";

EncodableMap pathsArgument(const std::vector<fs::path> &paths)
{
    EncodableList list;
    for (const fs::path &path : paths)
        list.emplace_back(path.string());
    EncodableMap map;
    map.emplace("paths", std::move(list));
    return map;
}

// A bridge whose merges may stop at the start of a chosen file until the test opens the gate.
class ExportFixture {
public:
    // With no value given, the comparison of the index with holdAtFile is false for every file, so
    // no merge touches the gate. The callback keeps a pointer to this fixture, and the gate is
    // declared before the bridge so that it is built first and outlives it.
    explicit ExportFixture(std::optional<std::size_t> holdAtFile = std::nullopt)
        : bridge(std::make_unique<AiVoiceAudioExportBridge>(hostEnd,
            [this, holdAtFile](const std::vector<fs::path> &files, const std::function<bool()> &cancelled) {
                return AiVoiceAudioBatch::join(
                    files, 0, cancelled, {}, AiVoiceAudioBatch::kMaxDataBytes, [this, holdAtFile](std::size_t index) {
                        if (index == holdAtFile)
                            gate.enter();
                    });
            }))
        , app(hostEnd.peer(), AiVoiceAudioExportBridge::kChannelName)
    {
    }
    ~ExportFixture()
    {
        // The gate opens first, so a merge still held at it is let go even when a failed ASSERT
        // ended the test early. The bridge goes next, while the messenger end it was built on is
        // still up.
        gate.open();
        bridge.reset();
        hostEnd.shutdown();
    }

    MethodResponse call(const std::string &method, EncodableValue args = {})
    {
        return wait(app.invokeMethod(method, std::move(args)));
    }
    MethodResponse wait(QCoro::Task<MethodResponse> task)
    {
        RunTaskOptions options;
        options.quietLimit = std::chrono::seconds(60);
        return runTask(clock, std::move(task), options);
    }
    fs::path tone(const std::string &name, double seconds, std::uint32_t rate = 16000, std::uint16_t channels = 1)
    {
        const fs::path path = fs::path(inputs.path().toStdString()) / name;
        writePcm16Wav(path, pcm16Tone(seconds, rate, channels), rate, channels);
        return path;
    }
    // Merged files made since the fixture was (the folder is shared by the program's tests).
    std::size_t mergedFiles() const { return mergedFileCount() - m_mergedBefore; }
    static std::size_t mergedFileCount()
    {
        std::size_t count = 0;
        for (const auto &entry : fs::directory_iterator(privateTempDir().toStdString()))
            count += entry.path().filename().string().starts_with("zelmora-audio-");
        return count;
    }

    QTemporaryDir inputs;
    FakeClock clock;
    ThreadGate gate;
    BinaryMessenger hostEnd;
    std::unique_ptr<AiVoiceAudioExportBridge> bridge;
    MethodChannel app;

private:
    // Counted while the fixture is being built, before it can merge anything. The difference in
    // mergedFiles() is right only while nobody else adds or removes such files in the shared
    // folder.
    std::size_t m_mergedBefore = mergedFileCount();
};

void expectExportError(const MethodResponse &response, const std::string &message)
{
    // An ASSERT leaves only this helper, not the calling test. It keeps error() from being read on
    // an answer that has none.
    ASSERT_TRUE(response.isError());
    EXPECT_EQ(response.error().code, "audio_export");
    EXPECT_EQ(response.error().message.value_or(""), message);
}
} // namespace

TEST(AiVoiceAudioExportBridge, MergesIntoTheTemporaryFolderAndAnswersTheDuration)
{
    ExportFixture fixture;
    const fs::path mono = fixture.tone("a.wav", 1.5);
    // Rate and channel count both differ from the first file, so simply appending the samples
    // would give a wrong length. The two 1.5 s inputs must answer 3.0.
    const fs::path stereo = fixture.tone("b.wav", 1.5, 44100, 2);
    // A cancel while idle does not reach the next merge.
    EXPECT_TRUE(fixture.call("cancelExport").isSuccess());
    const MethodResponse response = fixture.call("mergeAudio", pathsArgument({mono, stereo}));
    ASSERT_TRUE(response.isSuccess()) << response.error().message.value_or("");
    EXPECT_EQ(response.value()["duration"], EncodableValue(3.0));
    const fs::path merged(*response.value()["path"].getIf<std::string>());
    EXPECT_EQ(merged.parent_path().string(), privateTempDir().toStdString());
    // The RIFF size field leaves out the four-byte tag and itself, hence the file size less 8.
    EXPECT_EQ(readPcm16Wav(merged).riffSize, fs::file_size(merged) - 8);
}

TEST(AiVoiceAudioExportBridge, RefusesBadCallsAtOnce)
{
    ExportFixture fixture;
    const fs::path a = fixture.tone("a.wav", 0.1);
    // The first path is good, yet one item that is not text refuses the whole list.
    EncodableMap notText;
    notText.emplace("paths", EncodableList {EncodableValue(a.string()), EncodableValue(5)});
    const struct {
        const char *name;
        EncodableValue arguments;
    } rows[] = {{"noArguments", EncodableValue()}, {"noPaths", EncodableMap {}}, {"emptyList", pathsArgument({})},
        {"notAllText", notText}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        expectExportError(fixture.call("mergeAudio", row.arguments), kChooseOrWait);
    }
    EXPECT_TRUE(fixture.call("MergeAudio").isNotImplemented());
    // 1001 paths pass the bridge and are refused by the joiner.
    expectExportError(
        fixture.call("mergeAudio", pathsArgument(std::vector<fs::path>(1001, a))), "Аудио жазбаларды таңдаңыз.");
    // The message names the file without its folder. The good file before it must leave no partial
    // output, which the count below checks.
    expectExportError(
        fixture.call("mergeAudio", pathsArgument({a, "/nowhere/clip.mov"})), "clip.mov: дыбыс жолы табылмады.");
    // Must stand before the last call, which succeeds and makes a merged file.
    EXPECT_EQ(fixture.mergedFiles(), 0u);
    EXPECT_TRUE(fixture.call("mergeAudio", pathsArgument({a})).isSuccess()); // not left busy
}

TEST(AiVoiceAudioExportBridge, SecondMergeWhileBusyIsRefusedAndTheFirstCompletes)
{
    ExportFixture fixture(0);
    const fs::path a = fixture.tone("a.wav", 0.5);
    // Started without being waited for: call() would run until the answer came, and the gate would
    // never open.
    QCoro::Task<MethodResponse> first = fixture.app.invokeMethod("mergeAudio", pathsArgument({a}));
    fixture.gate.processEventsUntilEntered();
    // A busy bridge gives the same message as a call with bad arguments.
    expectExportError(fixture.call("mergeAudio", pathsArgument({a})), kChooseOrWait);
    fixture.gate.open();
    const MethodResponse response = fixture.wait(std::move(first));
    ASSERT_TRUE(response.isSuccess());
    EXPECT_EQ(response.value()["duration"], EncodableValue(0.5));
}

TEST(AiVoiceAudioExportBridge, CancelDuringTheSecondOfThreeLeavesNoOutput)
{
    // Index 1 holds the merge at the second file, when the first has already been passed.
    ExportFixture fixture(1);
    const std::vector<fs::path> inputs
        = {fixture.tone("a.wav", 1), fixture.tone("b.wav", 1, 44100, 2), fixture.tone("c.wav", 1)};
    QCoro::Task<MethodResponse> merge = fixture.app.invokeMethod("mergeAudio", pathsArgument(inputs));
    fixture.gate.processEventsUntilEntered();
    // Sent while the merge is held, so the cancel is in place before the joiner can go on. Opening
    // the gate first would let the merge finish ahead of it.
    EXPECT_TRUE(fixture.call("cancelExport").isSuccess());
    fixture.gate.open();
    expectExportError(fixture.wait(std::move(merge)), kCancelled);
    EXPECT_EQ(fixture.mergedFiles(), 0u);
    // The inputs keep their full data: 44100 frames x 2 channels x 2 bytes = 176400 here, and
    // 16000 x 2 = 32000 for the mono file.
    EXPECT_EQ(readPcm16Wav(inputs[1]).data.size(), 44100u * 2 * 2);
    EXPECT_EQ(readPcm16Wav(inputs[2]).data.size(), 32000u);
}
