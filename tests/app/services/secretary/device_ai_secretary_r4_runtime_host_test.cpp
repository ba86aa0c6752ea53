// The speech client against the host's real recogniser bridge and the tiny recognition archive.
#include "app/services/secretary/device_ai_secretary_r4_runtime.h"
#include "engine/audio/wav_file_recorder.h"
#include "host/ai_secretary_r4_bridge.h"
#include "host/archive/vspl_archive_reader.h"
#include "tests/host/asr/asr_test_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/manual_tick_source.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_microphone_permission.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Offers the same small archive for whichever model is asked for, so selection and preparation run
// without an installed model.
class TinyArchiveModels final : public DeviceAiSecretaryR4Runtime::Models {
public:
    QCoro::Task<std::optional<QString>> modelFilePath(AiSecretaryInstalledModel) override
    {
        const std::optional<QString> path = QString::fromStdString(asrFixture("tiny.vspl").string());
        co_return path;
    }
    QCoro::Task<std::optional<AiSecretaryInstalledModel>> restoreAfterPreparationFailure(
        AiSecretaryInstalledModel) override
    {
        // With no earlier model to return to, a failed preparation reaches the test as an error
        // instead of being hidden by a rollback.
        co_return std::nullopt;
    }
};

// Joins the client and the bridge through the two ends of one messenger, so calls pass through the
// real channel encoding. Each test starts with a model selected but not yet prepared.
struct HostFixture {
    QTemporaryDir scratch;
    FakeClock clock;
    BinaryMessenger hostEnd;
    std::unique_ptr<AiSecretaryR4Bridge> bridge;
    DeviceAiSecretaryR4Runtime runtime {hostEnd.peer(), std::make_shared<TinyArchiveModels>()};

    HostFixture()
    {
        AiSecretaryR4Bridge::Dependencies dependencies;
        dependencies.permission = std::make_shared<ScriptedMicrophonePermission>();
        // The recorder takes its sound from a speech file, so the recording test has real words to
        // recognise without a microphone.
        dependencies.makeRecorder = [] { return std::make_unique<WavFileRecorder>(asrFixture("speech.wav")); };
        dependencies.ticks = std::make_shared<ManualTickSource>();
        dependencies.recordingFolder = scratch.path().toStdString();
        // The bridge has to be listening on its end before the client makes its first call.
        bridge = std::make_unique<AiSecretaryR4Bridge>(hostEnd, std::move(dependencies));

        AiSecretaryModelRelease release;
        release.id = u"0123456789abcdef0123456789abcdef"_s;
        release.name = u"vospel-tiny"_s;
        release.version = u"1"_s;
        release.platform = u"all"_s;
        release.runtimeId = u"vospel-asr-v1"_s;
        // Computed from the archive itself, so the release describes the very file that
        // modelFilePath() returns, even if the fixture is regenerated.
        release.sha256 = QString::fromStdString(VsplArchiveReader::sha256File(asrFixture("tiny.vspl")));
        run(runtime.selectModel(AiSecretaryInstalledModel {release, 1}));
    }
    ~HostFixture()
    {
        // The order counts: the client says goodbye while the bridge can still hear it, then the
        // bridge goes while the messenger it refers to is still open, and the messenger is closed
        // last.
        runtime.dispose();
        bridge.reset();
        hostEnd.shutdown();
    }
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        RunTaskOptions options;
        options.quietLimit = std::chrono::seconds(120); // recognition runs on the bridge's own thread
        return runTask(clock, std::move(task), options);
    }
};

TEST(DeviceAiSecretaryR4RuntimeOnTheHost, TranscribesAFile)
{
    HostFixture f;
    QStringList statuses;
    // No warm-up comes first, so this one call has to prepare the model as well; isPrepared()
    // below confirms that it did.
    const AiSecretaryTranscriptionResult result
        = f.run(f.runtime.transcribeFile(QString::fromStdString(asrFixture("speech.wav").string()), {},
            [&statuses](const QString &message) { statuses << message; }));
    EXPECT_FALSE(result.isEmpty);
    EXPECT_TRUE(f.runtime.isPrepared());
    EXPECT_FALSE(statuses.isEmpty());
}

TEST(DeviceAiSecretaryR4RuntimeOnTheHost, TranscribesTheKeptRecordingAfterPreparingOnNotPrepared)
{
    HostFixture f;
    f.run(f.runtime.startRecording({}, {}));
    // Finishing ends the recording but keeps the file on the host, to be picked up by the later
    // transcription call.
    f.run(f.runtime.finishRecording());
    // Without a kept recording the rest would prove nothing, so the test stops here if there is
    // none.
    ASSERT_TRUE(f.bridge->recordingPath());
    // No model is prepared yet: the host answers "not_prepared", keeps the recording, and the client prepares
    // and asks again.
    const AiSecretaryTranscriptionResult result = f.run(f.runtime.stopRecordingAndTranscribe({}, {}));
    EXPECT_FALSE(result.isEmpty);
    EXPECT_TRUE(f.runtime.isPrepared());
    // A successful transcription uses the recording up, and the host no longer offers its path.
    EXPECT_FALSE(f.bridge->recordingPath());
}

} // namespace
