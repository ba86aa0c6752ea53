#pragma once

#include "app/controllers/secretary/ai_secretary_draft_list.h"
#include "app/controllers/secretary/ai_secretary_editor.h"
#include "app/controllers/secretary/ai_secretary_model_hold.h"
#include "app/controllers/secretary/ai_secretary_record_gesture.h"
#include "app/controllers/secretary/ai_secretary_screen_runtime.h"
#include "app/models/secretary/ai_secretary_draft.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AiSecretaryDraftService;
class AiVoiceModels;
class Clipboard;
class Clock;
class FileDialogs;
class QWidget;

enum class AiSecretarySource { Speech, Media };

// "_SecretarySource." and the value's name.
QString aiSecretarySourceName(AiSecretarySource source);

// The state and rules behind the AI secretary screen: dictation through the host's recorder (tap, or a hold of
// 220 ms), transcription of picked audio and video files, the lease on the speech model for each transcription,
// the editor's title and text with their saved baselines, tidying, shortening, saving, copying and the history of
// saved texts, and the Zaze script's handling of both fields. Widget-free: the page shows what it holds and passes
// its events in; what needs pixels (messages, dialogs, the history sheet, leaving) goes through the View. Every
// flow checks after each wait that the screen is still shown; after dispose() nothing changes and nothing is shown.
class AiSecretaryScreenState : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kHoldDelay {220};
    static constexpr int kMaxTitleLength = AiSecretaryEditor::kMaxTitleLength;
    static constexpr int kMaxTextLength = AiSecretaryEditor::kMaxTextLength;
    // The host stops recording by itself after this long, without telling.
    static constexpr double kHostRecordingLimitSeconds = 180.0;

    // What the state asks of its page.
    class View {
    public:
        virtual ~View() = default;
        // The Zaze script is chosen, read at the moment of asking.
        virtual bool zazeMode() const = 0;
        virtual void notify(const QString &message) = 0;
        // The discard question; true only for "Сақтамай жалғастыру".
        virtual QCoro::Task<bool> askDiscard() = 0;
        // The history sheet over the drafts; the chosen one, or none.
        virtual QCoro::Task<std::optional<AiSecretaryDraft>> pickDraft(QList<AiSecretaryDraft> drafts) = 0;
        // Leaves the page (after the next frame).
        virtual void leave() = 0;
        // Where file dialogs open.
        virtual QWidget *dialogContext() = 0;
    };

    struct Parts {
        Clock *clock = nullptr;
        std::shared_ptr<AiVoiceModels> models;
        // Made on first use.
        std::function<std::unique_ptr<AiSecretaryScreenRuntime>()> makeRuntime;
        std::shared_ptr<AiSecretaryDraftService> drafts;
        FileDialogs *fileDialogs = nullptr;
        Clipboard *clipboard = nullptr;
        // None: the transcript finalizer.
        std::function<QCoro::Task<QString>(QString)> formatter;
    };

    explicit AiSecretaryScreenState(Parts parts, QObject *parent = nullptr);
    ~AiSecretaryScreenState() override;

    void setView(View *view) { m_view = view; }
    // Start-up: loads the drafts, asks whether the model is ready, makes the runtime client.
    void start();
    void dispose();
    bool isShown() const { return !m_disposed; }

    // A change of the model service.
    void onModelChanged();
    QCoro::Task<> loadDrafts();

    // Build-time script handling: converts Cyrillic content of both fields while Zaze is on.
    void syncToZaze(bool zaze);
    // The user changed a field (the page passes the whole new text).
    void editTitle(const QString &text);
    void editText(const QString &text);

    void selectSource(AiSecretarySource source);
    void onRecordPointerDown(int pointer);
    void onRecordPointerUp(int pointer);
    void onRecordButtonPressed();
    QCoro::Task<> toggleRecording();
    // Discards the running recording; a failing cancel shows its error and changes nothing.
    QCoro::Task<> cancelRecording();
    QCoro::Task<> importMediaFile();

    void rewriteText();
    void summarizeText();
    QCoro::Task<> save();
    QCoro::Task<> copy();
    QCoro::Task<> showHistory();
    void openDraft(const std::optional<AiSecretaryDraft> &draft);
    QCoro::Task<> newDraft();

    // The back guard's answer.
    bool mayLeave() const;
    // A refused leave: asks the discard question unless an operation runs, and leaves on "yes".
    QCoro::Task<> onLeaveRefused();
    QCoro::Task<bool> confirmDiscard();
    // Before the window closes: text not saved yet, and the discard question over it; true once the page leaves.
    bool holdsUnsavedText() const { return dirty() && !m_allowPop && !m_disposed; }
    QCoro::Task<bool> leaveAfterAsking();

    static QString formatDuration(double seconds);

    // What the page shows.
    const QString &title() const { return m_editor.title(); }
    const QString &text() const { return m_editor.text(); }
    const QList<AiSecretaryDraft> &drafts() const { return m_drafts.drafts(); }
    AiSecretarySource source() const { return m_source; }
    const std::optional<QString> &draftId() const { return m_editor.draftId(); }
    const QString &savedTitle() const { return m_editor.savedTitle(); }
    const QString &savedText() const { return m_editor.savedText(); }
    bool loadingDrafts() const { return m_drafts.loading(); }
    bool draftsFailed() const { return m_drafts.failed(); }
    bool saving() const { return m_saving; }
    bool recording() const { return m_recording; }
    bool startingRecording() const { return m_startingRecording; }
    bool processing() const { return m_processing; }
    double recordSeconds() const { return m_recordSeconds; }
    double recordLevel() const { return m_recordLevel; }
    std::optional<double> progress() const { return m_progress; }
    const std::optional<QString> &partialText() const { return m_partialText; }
    bool holdsLease() const { return m_lease.held(); }
    bool discardDialogOpen() const { return m_discardDialogOpen; }

    bool hasRuntime() const;
    bool canRunInference() const { return hasRuntime(); }
    bool busy() const { return m_drafts.loading() || m_saving || m_processing; }
    bool dirty() const { return m_editor.dirty(); }
    bool recordEnabled() const;
    bool importEnabled() const;
    bool hasText() const { return m_editor.hasText(); }
    bool aiEnabled() const;
    bool saveEnabled() const;
    bool copyEnabled() const { return hasText(); }
    bool newTextEnabled() const { return !busy() && !m_recording; }
    bool historyEnabled() const { return !busy() && !m_recording && !m_drafts.failed(); }
    bool sourceChipsEnabled() const { return !m_recording && !m_processing; }
    // The level bar's fill: the level × 12 within 0.05..1.
    double levelBarValue() const;
    // The status line under the source panel.
    QString statusLine() const;
    QString recordTooltip() const;

signals:
    void changed();

private:
    bool shown(const QPointer<AiSecretaryScreenState> &self) const { return self && !self->m_disposed; }
    bool zaze() const;
    QString normalizeForCurrentScript(const QString &text, std::optional<bool> useZaze = std::nullopt) const;
    void warmUpRuntimeIfNeeded();
    std::shared_ptr<AiSecretaryScreenRuntime> runtime();
    QCoro::Task<> startRecordingFlow();
    QCoro::Task<> stopRecordingFlow();
    QCoro::Task<bool> selectInputModel();
    QCoro::Task<> finishTranscription(QString text, std::optional<QString> suggestedTitle, bool keepRawOnFailure);
    void appendTranscribedText(const QString &text, const std::optional<QString> &suggestedTitle, bool announce);
    QCoro::Task<> releaseLease();
    void setRuntimeStatus(const QString &message);
    void onLevel(double rms, double seconds);
    void onProgress(double processed, double total, const QString &partial);
    void resetProcessing();
    void notify(const QString &message);
    void notifyError(const std::exception_ptr &failure);
    void update() { emit changed(); }

    Clock &m_clock;
    std::shared_ptr<AiVoiceModels> m_models;
    std::function<std::unique_ptr<AiSecretaryScreenRuntime>()> m_makeRuntime;
    std::shared_ptr<AiSecretaryScreenRuntime> m_runtime;
    AiSecretaryDraftList m_drafts;
    FileDialogs *m_fileDialogs;
    Clipboard *m_clipboard;
    std::function<QCoro::Task<QString>(QString)> m_formatter;
    View *m_view = nullptr;

    AiSecretaryEditor m_editor;
    AiSecretarySource m_source = AiSecretarySource::Speech;
    bool m_saving = false;
    bool m_allowPop = false;
    bool m_discardDialogOpen = false;
    bool m_recording = false;
    bool m_startingRecording = false;
    bool m_processing = false;
    double m_recordSeconds = 0;
    double m_recordLevel = 0;
    std::optional<double> m_progress;
    std::optional<QString> m_statusText;
    std::optional<QString> m_partialText;
    AiSecretaryModelHold m_lease {m_models};
    bool m_stopAfterStart = false;
    bool m_disposed = false;
    AiSecretaryRecordGesture m_gesture;
};
