// The voice input controller over the host's real recognition bridge, the tiny recognition archive and the shipped
// text assets.
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "engine/audio/wav_file_recorder.h"
#include "host/ai_secretary_r4_bridge.h"
#include "host/archive/vspl_archive_reader.h"
#include "tests/host/asr/asr_test_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_voice_input.h"
#include "tests/support/manual_tick_source.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_microphone_permission.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Answers the runtime's model lookup with the small archive from the test fixtures, so recognition
// loads a real file while no install or download takes place.
class TinyArchiveFile final : public DeviceAiSecretaryR4Runtime::Models {
public:
    QCoro::Task<std::optional<QString>> modelFilePath(AiSecretaryInstalledModel) override
    {
        // The requested model is ignored; whichever one is asked for, the path is that of
        // tiny.vspl.
        const std::optional<QString> path = QString::fromStdString(asrFixture("tiny.vspl").string());
        co_return path;
    }
    QCoro::Task<std::optional<AiSecretaryInstalledModel>> restoreAfterPreparationFailure(
        AiSecretaryInstalledModel) override
    {
        // An empty result offers no model to fall back to, so a failed preparation cannot be
        // hidden by a second model.
        co_return std::nullopt;
    }
};

// Joins a controller to the real bridge through a messenger pair: the bridge listens on hostEnd
// and the controller's runtime calls through its peer. Only the capture, clock, permission, ticks
// and model list are test doubles.
struct HostVoiceFixture {
    QTemporaryDir scratch;
    FakeClock clock;
    BinaryMessenger hostEnd;
    std::unique_ptr<AiSecretaryR4Bridge> bridge;
    std::shared_ptr<FakeVoiceModels> models = std::make_shared<FakeVoiceModels>();
    std::unique_ptr<AiVoiceInputController> controller;

    HostVoiceFixture()
    {
        AiSecretaryR4Bridge::Dependencies dependencies;
        dependencies.permission = std::make_shared<ScriptedMicrophonePermission>();
        dependencies.makeRecorder = [] { return std::make_unique<WavFileRecorder>(asrFixture("speech.wav")); };
        dependencies.ticks = std::make_shared<ManualTickSource>();
        dependencies.recordingFolder = scratch.filePath(u"host"_s).toStdString();
        bridge = std::make_unique<AiSecretaryR4Bridge>(hostEnd, std::move(dependencies));

        models->model.model.name = u"vospel-tiny"_s;
        models->model.model.platform = u"all"_s;
        // The hash is computed from the archive itself, so replacing tiny.vspl needs no edit here.
        models->model.model.sha256 = QString::fromStdString(VsplArchiveReader::sha256File(asrFixture("tiny.vspl")));

        AiVoiceInputController::Parts parts;
        parts.clock = &clock;
        parts.models = models;
        parts.recogniser = AiVoiceRecogniser::over(
            std::make_unique<DeviceAiSecretaryR4Runtime>(hostEnd.peer(), std::make_shared<TinyArchiveFile>()));
        const QString folder = scratch.filePath(u"ai_voice_notes"_s);
        // The folder is captured by value because the factory outlives this constructor's local
        // variable.
        parts.makeStore = [this, folder] { return std::make_unique<VoiceTestStore>(clock, folder); };
        parts.makeCapture = [] { return std::make_unique<FakeVoiceCapture>(); };
        controller = std::make_unique<AiVoiceInputController>(std::move(parts));
        run(controller->initializeNotes());
    }
    // Takes things down from the user inwards: the controller, whose runtime holds the peer, goes
    // before the bridge, and the messenger is shut down only when neither is left to use it.
    ~HostVoiceFixture()
    {
        controller->dispose();
        // Moves no time, but lets work that dispose left due run while the controller still
        // exists.
        clock.advance(std::chrono::milliseconds(0));
        controller.reset();
        bridge.reset();
        hostEnd.shutdown();
    }
    void run(QCoro::Task<> task)
    {
        RunTaskOptions options;
        options.quietLimit = std::chrono::seconds(120); // recognition runs on the bridge's own thread
        runTask(clock, std::move(task), options);
    }
};

// Follows one attached file through queueing, real recognition and storage as a batch.
TEST(AiVoiceInputControllerOnTheHost, AFileNoteBecomesABatch)
{
    HostVoiceFixture f;
    AiVoiceInputController &c = *f.controller;
    const QString speech = QString::fromStdString(asrFixture("speech.wav").string());
    f.run(c.enqueueFile(speech, false, u"speech.wav"_s, 1.5));
    ASSERT_EQ(c.pendingNoteCount(), 1);

    f.run(c.transcribeQueued());
    EXPECT_FALSE(c.errorMessage()) << c.errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(c.phase(), AiVoicePhase::Idle);
    EXPECT_EQ(c.pendingNoteCount(), 0);
    ASSERT_EQ(c.batches().size(), 1);
    const AiVoiceBatchText batch = c.batches().first();
    EXPECT_EQ(batch.notes, QStringList {c.notes().first().id});
    // Only non-blank text is required, so the test does not depend on the exact words the tiny
    // model hears.
    EXPECT_FALSE(batch.raw.trimmed().isEmpty());
    EXPECT_FALSE(batch.text.trimmed().isEmpty());
    EXPECT_EQ(c.lastTranscript(), batch.text);
    // Each model lease taken for the run must have been given back.
    EXPECT_EQ(f.models->openLeases, 0);
}

} // namespace
