/*
 * Stands in for the recogniser, stores and desktop parts behind the secretary screen, so tests can
 * drive it without a microphone or model. make() wires the fakes into the parts the screen state
 * takes, and the runtime is created later, when the screen asks for it. Tests then steer it
 * through public fields: gates hold a step open, failure texts make it throw, and counters show
 * what was called. The parts hold plain pointers to this struct's members, so it must outlive the
 * screen state and stay at one address.
 */
#pragma once

#include "app/controllers/secretary/ai_secretary_screen_state.h"
#include "app/services/secretary/ai_secretary_draft_service.h"
#include "app/services/speech_models/ai_secretary_runtime_exception.h"
#include "app/utils/async/completion_gate.h"
#include "tests/support/fake_desktop_layers.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/fake_voice_input.h"
#include "tests/support/scripted_kv_store.h"

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// The secretary screen's own recogniser client: records through a pretend host, whose start and transcription
// can be held at a gate or made to fail.
class FakeSecretaryRuntime final : public AiSecretaryScreenRuntime {
public:
    // The spaces around the text let a test see whether the screen trims it.
    QString transcript = u"  сәлем әлем  "_s;
    int starts = 0;
    int finishes = 0;
    int transcriptions = 0;
    int cancels = 0;
    int selections = 0;
    bool prepared = false;
    bool disposed = false;
    QStringList files;
    // The text of the exception to throw; while empty, the step succeeds.
    std::optional<QString> startFailure;
    std::optional<QString> transcribeFailure;
    std::optional<QString> cancelFailure;
    // Null means no waiting.
    std::shared_ptr<CompletionGate> startGate;
    std::shared_ptr<CompletionGate> transcribeGate;
    // Kept from the last startRecording(), so a test can send sound levels itself.
    LevelCallback onLevel;

    QCoro::Task<> selectModel(AiSecretaryInstalledModel) override
    {
        ++selections;
        co_return;
    }
    QCoro::Task<> warmUp(StatusCallback) override
    {
        prepared = true;
        co_return;
    }
    QCoro::Task<> startRecording(LevelCallback level, StatusCallback) override
    {
        ++starts;
        onLevel = std::move(level);
        // The local copy keeps the gate alive during the wait, even if the test replaces the
        // field. The failure is read after the wait, so a test may set it while the start is held.
        if (const std::shared_ptr<CompletionGate> gate = startGate)
            co_await gate->wait();
        if (startFailure)
            throw AiSecretaryRuntimeException(*startFailure);
    }
    QCoro::Task<> finishRecording() override
    {
        ++finishes;
        co_return;
    }
    QCoro::Task<AiSecretaryTranscriptionResult> stopRecordingAndTranscribe(
        ProgressCallback onProgress, StatusCallback) override
    {
        // Does not add to finishes, which counts finishRecording() alone.
        co_return co_await answer(std::move(onProgress));
    }
    QCoro::Task<> cancelRecording() override
    {
        // Counted before the failure, so a cancel that throws still shows.
        ++cancels;
        if (cancelFailure)
            throw AiSecretaryRuntimeException(*cancelFailure);
        co_return;
    }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFile(
        QString path, ProgressCallback onProgress, StatusCallback) override
    {
        files << path;
        co_return co_await answer(std::move(onProgress));
    }
    void dispose() override { disposed = true; }
    bool isDisposed() const override { return disposed; }
    bool isPrepared() const override { return prepared; }

private:
    // Shared by recordings and files, so both obey the same gate and failure.
    QCoro::Task<AiSecretaryTranscriptionResult> answer(ProgressCallback onProgress)
    {
        ++transcriptions;
        // Progress is sent before the gate, so a held transcription already has a partial text to
        // show.
        onProgress(1, 4, u"  сәлем  "_s);
        if (const std::shared_ptr<CompletionGate> gate = transcribeGate)
            co_await gate->wait();
        if (transcribeFailure)
            throw AiSecretaryRuntimeException(*transcribeFailure);
        AiSecretaryTranscriptionResult result;
        result.text = transcript;
        // Spaces alone count as empty, though the text itself is passed on untrimmed.
        result.isEmpty = transcript.trimmed().isEmpty();
        co_return result;
    }
};

// The parts of a secretary screen over fakes; the fakes stay reachable. The formatter ends the text with a full
// stop, or fails while told to.
struct FakeSecretaryParts {
    explicit FakeSecretaryParts(Clock &given)
        : clock(given)
    {
    }

    Clock &clock;
    std::shared_ptr<FakeVoiceModels> models = std::make_shared<FakeVoiceModels>();
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    FakeFileDialogs fileDialogs;
    FakeClipboard clipboard;
    // Borrowed from the screen state: null until it asks for a runtime, then the latest one made,
    // and valid only while its owner keeps it.
    FakeSecretaryRuntime *runtime = nullptr;
    // Shared with the formatter, so a test can switch the failure on and off after make().
    std::shared_ptr<bool> formatFails = std::make_shared<bool>(false);

    AiSecretaryScreenState::Parts make()
    {
        AiSecretaryScreenState::Parts parts;
        parts.clock = &clock;
        parts.models = models;
        parts.makeRuntime = [this]() -> std::unique_ptr<AiSecretaryScreenRuntime> {
            auto made = std::make_unique<FakeSecretaryRuntime>();
            runtime = made.get();
            return made;
        };
        std::shared_ptr<ScriptedKvStore> kv = store;
        // The draft service gets the same store that tests reach through `store`, so they can
        // script it and read what was saved.
        parts.drafts = std::make_shared<AiSecretaryDraftService>(
            clock, [kv]() -> QCoro::Task<std::shared_ptr<KvStore>> {
                std::shared_ptr<KvStore> given = kv;
                co_return given;
            });
        parts.fileDialogs = &fileDialogs;
        parts.clipboard = &clipboard;
        std::shared_ptr<bool> fails = formatFails;
        parts.formatter = [fails](QString text) -> QCoro::Task<QString> {
            if (*fails)
                throw std::runtime_error("text model missing");
            // Trims first: "  сәлем әлем  " becomes "сәлем әлем.", and an empty text becomes a
            // lone full stop.
            co_return text.trimmed() + u'.';
        };
        return parts;
    }
};
