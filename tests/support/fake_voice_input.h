#pragma once

#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/services/secretary/ai_voice_capture.h"
#include "app/services/secretary/ai_voice_note_store.h"
#include "app/services/speech_models/ai_secretary_runtime_exception.h"
#include "app/utils/async/completion_gate.h"

#include <QFile>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// Stand-ins for the voice input controller's collaborators: a notes folder whose saves can fail, a capture that
// writes a small file, a scripted recogniser and a model service that counts its open leases.

inline AiSecretaryInstalledModel voiceTestModel()
{
    AiSecretaryModelRelease release;
    release.id = u"0123456789abcdef0123456789abcdef"_s;
    release.name = u"Vospel ASR"_s;
    release.version = u"1.0.0"_s;
    release.platform = u"linux"_s;
    release.runtimeId = u"vospel-asr-v1"_s;
    release.sizeBytes = 10;
    release.sha256 = QString(64, u'a');
    return AiSecretaryInstalledModel {release, 1};
}

// The notes folder in a temporary directory; saves can be made to fail.
class VoiceTestStore final : public AiVoiceNoteStore {
public:
    VoiceTestStore(Clock &clock, QString folder)
        : m_inner(clock, [folder] { return folder; })
    {
    }
    bool failSaves = false;
    int saves = 0;

    QCoro::Task<QString> recordingPath() override { return m_inner.recordingPath(); }
    QCoro::Task<AiVoiceNote> retain(
        QString sourcePath, bool fromVideo, QList<double> levels, QString name, double seconds) override
    {
        return m_inner.retain(std::move(sourcePath), fromVideo, std::move(levels), std::move(name), seconds);
    }
    QCoro::Task<AiVoiceSession> load() override { return m_inner.load(); }
    QCoro::Task<> save(AiVoiceSession session) override
    {
        if (failSaves)
            throw AiVoiceNoteFileError(u"write failed"_s, QString());
        // Counts saves that got past the switch, before the inner store writes, so one that fails
        // in the inner store is counted too.
        ++saves;
        QCoro::Task<> writing = m_inner.save(std::move(session));
        co_await std::move(writing);
    }
    QCoro::Task<> deleteFile(QString path) override { return m_inner.deleteFile(std::move(path)); }

private:
    LocalAiVoiceNoteStore m_inner;
};

// Writes a few bytes at the path on stop, unless told to return none.
class FakeVoiceCapture final : public AiVoiceCapture {
public:
    int starts = 0;
    int stops = 0;
    int cancels = 0;
    int disposals = 0;
    bool stopWithoutPath = false;
    std::optional<QString> startFailure;
    std::function<void()> duringStart;
    LevelCallback onLevel;
    QString path;

    QCoro::Task<> start(QString target, LevelCallback levels) override
    {
        ++starts;
        path = target;
        onLevel = std::move(levels);
        // The hook runs once the path and the level callback are stored, so a test can already use
        // them inside it. It also runs when the start is about to fail.
        if (duringStart)
            duringStart();
        if (startFailure)
            throw std::runtime_error(startFailure->toStdString());
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        ++stops;
        // The stop is counted, but no file is written in this case.
        if (stopWithoutPath)
            co_return std::nullopt;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // Twelve bytes shaped like the start of a WAV file, with dots where the size belongs;
        // there is no audio in it. The file closes when the coroutine's locals are destroyed.
        file.write("RIFF....WAVE");
        co_return path;
    }
    QCoro::Task<> cancel() override
    {
        ++cancels;
        co_return;
    }
    QCoro::Task<> dispose() override
    {
        ++disposals;
        co_return;
    }
};

// Answers transcriptions with the preset text. Both entry points note the paths they were given
// and share answer(), which reports progress, runs the hook and then waits on `hold` if it is set.
// cancelRecording opens that gate, so a held transcription ends with the normal result rather than
// an error.
class FakeVoiceRecogniser final : public AiVoiceRecogniser {
public:
    QString text = u"сәлем әлем"_s;
    bool prepared = false;
    bool disposed = false;
    int cancels = 0;
    std::optional<AiSecretarySpeechContext> context;
    QStringList paths;
    std::function<void()> duringTranscription;
    std::shared_ptr<CompletionGate> hold;

    QCoro::Task<> selectModel(AiSecretaryInstalledModel) override { co_return; }
    QCoro::Task<> warmUp(StatusCallback) override
    {
        prepared = true;
        co_return;
    }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFile(
        QString path, ProgressCallback onProgress, StatusCallback) override
    {
        paths = {path};
        co_return co_await answer(onProgress);
    }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFiles(
        QStringList files, AiSecretarySpeechContext given, ProgressCallback onProgress, StatusCallback) override
    {
        paths = files;
        context = given;
        co_return co_await answer(onProgress);
    }
    QCoro::Task<> cancelRecording() override
    {
        ++cancels;
        if (hold)
            hold->open();
        co_return;
    }
    void dispose() override { disposed = true; }
    bool isDisposed() const override { return disposed; }
    bool isPrepared() const override { return prepared; }

private:
    QCoro::Task<AiSecretaryTranscriptionResult> answer(ProgressCallback onProgress)
    {
        onProgress(2, 5, u"сәлем"_s);
        if (duringTranscription)
            duringTranscription();
        // Read after the hook, which may therefore still set `hold`. The local copy keeps the gate
        // alive if the test resets or replaces `hold` during the wait.
        if (const std::shared_ptr<CompletionGate> gate = hold)
            co_await gate->wait();
        AiSecretaryTranscriptionResult result;
        result.text = text;
        // Whitespace alone counts as empty: a text of three spaces gives isEmpty true, while
        // `text` keeps the spaces.
        result.isEmpty = text.trimmed().isEmpty();
        co_return result;
    }
};

// Counts open leases; without an installed model, installing reports a download and installs it.
class FakeVoiceModels final : public AiVoiceModels {
public:
    bool installed = true;
    bool installFails = false;
    bool isDownloading = false;
    int openLeases = 0;
    int acquisitions = 0;
    AiSecretaryInstalledModel model = voiceTestModel();
    // Set: a download waits for it.
    std::shared_ptr<CompletionGate> download;
    int downloadsHeld = 0;

    QCoro::Task<Lease> acquireModel() override
    {
        if (!installed)
            throw AiSecretaryRuntimeException(u"Сөйлеуді тану моделі орнатылмаған."_s);
        ++acquisitions;
        ++openLeases;
        // Shared by the copies of the release callback, so releasing a lease twice lowers
        // openLeases once: from 1 to 0, not to -1. The callback holds a plain `this`, so the
        // models must outlive a lease that is still to be released.
        auto closed = std::make_shared<bool>(false);
        co_return Lease {model, [this, closed]() -> QCoro::Task<> {
                             if (!*closed) {
                                 *closed = true;
                                 --openLeases;
                             }
                             co_return;
                         }};
    }
    QCoro::Task<> ensureInstalled(StatusCallback onStatus, ProgressCallback onProgress) override
    {
        onStatus(u"Модель жүктелуде 40%"_s);
        onProgress(0.4);
        if (const std::shared_ptr<CompletionGate> gate = download) {
            // The download goes on, reporting as the service does, until the gate opens.
            ++downloadsHeld;
            co_await gate->wait();
            onStatus(u"Модель жүктелуде 80%"_s);
            onProgress(0.8);
        }
        // Looked at after the gate, so a test can turn a held download into a failure. A failed
        // one leaves `installed` as it was.
        if (installFails)
            throw AiSecretaryRuntimeException(u"network"_s);
        installed = true;
        co_return;
    }
    QCoro::Task<bool> isModelReady() override { co_return installed; }
    bool downloading() const override { return isDownloading; }
    bool hasInstalledModel() const override { return installed; }
    std::optional<QString> lastError() const override { return std::nullopt; }
};

// A controller over the stand-ins, with the notes folder in `folder`; the parts stay reachable through the
// pointers.
struct FakeVoiceInput {
    Clock &clock;
    QString folder;
    // These three pointers do not own. `store` and `capture` stay null until the controller calls
    // makeStore and makeCapture; `recogniser` is set by make() itself.
    VoiceTestStore *store = nullptr;
    FakeVoiceCapture *capture = nullptr;
    FakeVoiceRecogniser *recogniser = nullptr;
    // Exists before make(), so a test can set it up first, and stays valid after the controller is
    // gone.
    std::shared_ptr<FakeVoiceModels> models = std::make_shared<FakeVoiceModels>();

    std::unique_ptr<AiVoiceInputController> make()
    {
        AiVoiceInputController::Parts parts;
        parts.clock = &clock;
        parts.models = models;
        auto ownRecogniser = std::make_unique<FakeVoiceRecogniser>();
        recogniser = ownRecogniser.get();
        parts.recogniser = std::move(ownRecogniser);
        // Both factories capture `this`, so this struct must neither move nor end while the
        // controller may still call them. Each call points the member at the newest object.
        parts.makeStore = [this] {
            auto made = std::make_unique<VoiceTestStore>(clock, folder);
            store = made.get();
            return made;
        };
        parts.makeCapture = [this] {
            auto made = std::make_unique<FakeVoiceCapture>();
            capture = made.get();
            return made;
        };
        // The added full stop tells formatted text from raw: "сәлем әлем" becomes "сәлем әлем."
        parts.formatter = [](QString text) -> QCoro::Task<QString> { co_return text + u'.'; };
        return std::make_unique<AiVoiceInputController>(std::move(parts));
    }
};
