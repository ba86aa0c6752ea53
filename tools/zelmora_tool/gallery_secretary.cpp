/*
 * Shows the AI secretary's screen in one of four looks, and its smaller pieces alone, over
 * services defined here that answer at once. The screen is built from these parts and left to
 * settle, then driven through its own state object as a user would drive it. The recogniser keeps
 * the callbacks it is given, and the picture's sound level and progress are sent back through
 * them. Transcriptions wait on a gate that nothing here opens, which holds the processing look
 * still.
 */
#include "gallery_secretary.h"

#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/platform/files/file_dialogs.h"
#include "app/platform/system/system_clock.h"
#include "app/screens/secretary/ai_secretary_screen.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/secretary/ai_secretary_draft_service.h"
#include "app/storage/memory_store.h"
#include "app/utils/async/completion_gate.h"
#include "app/widgets/secretary/ai_secretary_discard_dialog.h"
#include "app/widgets/secretary/ai_secretary_entry_card.h"
#include "app/widgets/secretary/ai_secretary_history_sheet.h"
#include "app/widgets/speech_models/ai_secretary_model_panel.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace gallerySecretary {
namespace {

// The gate is allocated and not deleted, so coroutines still suspended on it at exit do not
// outlive it.
CompletionGate &never()
{
    static auto *gate = new CompletionGate;
    return *gate;
}

// One clock for the screen's parts, which keep its address, and for the draft service; static so
// that it outlives the screens.
SystemClock &clock()
{
    static SystemClock made;
    return made;
}

// The callbacks are public so that the code that sets up a look can call them. Each is empty until
// its operation has started: the level one until startRecording, the progress one until
// transcribeFile.
class GalleryRecogniser final : public AiSecretaryScreenRuntime {
public:
    LevelCallback onLevel;
    ProgressCallback onProgress;

    QCoro::Task<> selectModel(AiSecretaryInstalledModel) override { co_return; }
    QCoro::Task<> warmUp(StatusCallback) override { co_return; }
    QCoro::Task<> startRecording(LevelCallback level, StatusCallback) override
    {
        onLevel = std::move(level);
        co_return;
    }
    QCoro::Task<> finishRecording() override { co_return; }
    QCoro::Task<AiSecretaryTranscriptionResult> stopRecordingAndTranscribe(ProgressCallback, StatusCallback) override
    {
        // Suspends here for as long as the gate stays shut, so no result reaches the screen and
        // the transcription stays under way.
        co_await never().wait();
        co_return {};
    }
    QCoro::Task<> cancelRecording() override { co_return; }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFile(
        QString, ProgressCallback progress, StatusCallback) override
    {
        // Must be stored before the wait below, since nothing after that line runs while the gate
        // is shut.
        onProgress = std::move(progress);
        co_await never().wait();
        co_return {};
    }
    void dispose() override { }
    bool isDisposed() const override { return false; }
    bool isPrepared() const override { return true; }
};

// Reports a model that is installed and ready, with no download and no error, so that nothing
// holds up a recording or an import. The lease's second part is a task that finishes at once.
class GalleryModels final : public AiVoiceModels {
public:
    QCoro::Task<Lease> acquireModel() override
    {
        co_return Lease {AiSecretaryInstalledModel {}, []() -> QCoro::Task<> { co_return; }};
    }
    QCoro::Task<> ensureInstalled(StatusCallback, ProgressCallback) override { co_return; }
    QCoro::Task<bool> isModelReady() override { co_return true; }
    bool downloading() const override { return false; }
    bool hasInstalledModel() const override { return true; }
    std::optional<QString> lastError() const override { return std::nullopt; }
};

// A store whose saved list cannot be read.
class BrokenStore final : public MemoryStore {
public:
    // A lone opening brace is incomplete JSON, so parsing it fails. It is returned for any key,
    // which gives a value that is present but unreadable, unlike an empty store.
    std::optional<QString> getString(const QString &) const override { return u"{"_s; }
};

// Answers without opening a dialog: one fixed path for a single file, and nothing picked for the
// other two calls. The recogniser above ignores the path it receives.
class OnePickDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> openFile(QWidget *, OpenFileRequest) override
    {
        co_return u"/home/oqyrman/Дәріс_тарих_3.mp4"_s;
    }
    QCoro::Task<QStringList> openFiles(QWidget *, OpenFileRequest) override { co_return {}; }
    QCoro::Task<std::optional<QString>> saveFile(QWidget *, SaveFileRequest) override { co_return std::nullopt; }
};

// The ids and the last field both run 3, 2, 1. The idle look opens the first entry, so the order
// matters beyond the history list.
QList<AiSecretaryDraft> sampleDrafts()
{
    return {
        {u"3"_s, u"Кездесу хаттамасы"_s,
            u"Бүгінгі жиналыста кітапхананың жаңа оқу залы туралы сөз болды. Келесі аптада жоспар бекітіледі."_s, 3},
        {u"2"_s, u"Лекция"_s, u"Абайдың қара сөздері туралы дәрістің қысқаша мазмұны."_s, 2},
        {u"1"_s, u"Атаусыз мәтін"_s, u"Дүкеннен нан, сүт және алма алу керек."_s, 1},
    };
}

// Runs a fixed number of turns instead of waiting for the work to end, because the processing look
// never ends. Several turns are needed as handling one event may post another.
void settle()
{
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

QWidget *screen(SecretaryLook look, QWidget *page)
{
    // Static because the screen's parts keep a pointer to it.
    static OnePickDialogs dialogs;
    auto store = look == SecretaryLook::LoadFailed ? std::shared_ptr<MemoryStore>(std::make_shared<BrokenStore>())
                                                   : std::make_shared<MemoryStore>();
    // Ownership passes to the unique_ptr when the factory below runs, while the raw pointer stays
    // here to reach the callbacks. The factory wraps this same object each time, so it may run
    // only once per screen.
    auto *recogniser = new GalleryRecogniser;
    AiSecretaryScreenState::Parts parts;
    parts.clock = &clock();
    parts.models = std::make_shared<GalleryModels>();
    parts.makeRuntime = [recogniser] { return std::unique_ptr<AiSecretaryScreenRuntime>(recogniser); };
    // The lambda holds a share of the store, which keeps it alive as long as the draft service
    // keeps the lambda. The local inside converts it to the base type the task returns.
    parts.drafts = std::make_shared<AiSecretaryDraftService>(
        clock(), [store]() -> QCoro::Task<std::shared_ptr<KvStore>> {
            std::shared_ptr<KvStore> given = store;
            co_return given;
        });
    parts.fileDialogs = &dialogs;
    auto *made = new AiSecretaryScreen(std::move(parts), nullptr, page);
    // The model card as it is once the model is installed.
    // (The panel has no meta-object of its own, so findChild cannot tell it apart.)
    for (QWidget *child : made->findChildren<QWidget *>()) {
        if (auto *panel = dynamic_cast<AiSecretaryModelPanel *>(child)) {
            AiSecretaryModelPanelState::Facts facts;
            facts.installed = facts.localRuntimeAvailable = facts.available = facts.availableRuntimeSupported = true;
            // 150 MiB: 150 × 1024 × 1024 bytes.
            facts.availableSizeBytes = 157286400;
            panel->show(AiSecretaryModelPanelState::from(facts));
        }
    }
    // Lets the work begun by building the screen run before a look changes its state.
    settle();
    AiSecretaryScreenState &state = made->state();
    switch (look) {
    case SecretaryLook::Idle:
        // The draft goes straight to the state, as the store here starts empty.
        state.openDraft(sampleDrafts().first());
        break;
    case SecretaryLook::Recording:
        state.editText(u"Бүгінгі жиналыста кітапхананың жаңа оқу залы туралы сөз болды."_s);
        state.onRecordButtonPressed();
        settle();
        // Works only after the settle above, by which time startRecording has stored the callback.
        // 83.2 seconds is one minute and 23.2 seconds, the 1:23 of this look.
        recogniser->onLevel(0.04, 83.2);
        break;
    case SecretaryLook::Processing:
        state.selectSource(AiSecretarySource::Media);
        // Started without being awaited, since the import ends up waiting on the shut gate.
        GlobalErrorHandler::startGuarded(state.importMediaFile());
        settle();
        // The callback is empty if the import did not get as far as transcribeFile. 42 of 100
        // stands for 42 percent done.
        if (recogniser->onProgress)
            recogniser->onProgress(42, 100, u"Қазақ хандығының құрылуы он бесінші ғасырдың ортасына жатады"_s);
        break;
    case SecretaryLook::LoadFailed:
        break;
    }
    settle();
    return made;
}

QWidget *history(bool filled, QWidget *page)
{
    auto *list = new AiSecretaryHistoryList(filled ? sampleDrafts() : QList<AiSecretaryDraft> {}, [](AiSecretaryDraft) {}, page);
    list->setMinimumHeight(420);
    return list;
}

QWidget *discardDialog(QWidget *page)
{
    QDialog *dialog = buildAiSecretaryDiscardDialog(nullptr);
    // A dialog is a window of its own by default; as a plain widget it is drawn inside the page.
    // The texts are refreshed last because the dialog was built with no parent, and can follow the
    // page's script only once it belongs to the page.
    dialog->setWindowFlags(Qt::Widget);
    dialog->setAttribute(Qt::WA_StyledBackground);
    dialog->setParent(page);
    ScriptTexts::refresh(dialog);
    return dialog;
}

QWidget *entryCard()
{
    return new AiSecretaryEntryCard([] {});
}

} // namespace gallerySecretary
