#pragma once

#include "app/controllers/secretary/ai_voice_models.h"
#include "app/controllers/secretary/ai_voice_note_session.h"
#include "app/controllers/secretary/ai_voice_phase.h"
#include "app/controllers/secretary/ai_voice_recogniser.h"
#include "app/controllers/secretary/ai_voice_recording_meter.h"
#include "app/controllers/secretary/ai_voice_speech_model.h"
#include "app/controllers/secretary/ai_voice_step_count.h"
#include "app/models/secretary/ai_voice_note.h"
#include "app/services/startup/lifecycle_maintenance.h"
#include "app/utils/async/clock_timer.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AiSecretaryModelService;
class AiVoiceCapture;
class AiVoiceNoteStore;
class Clock;
class CompletionGate;
class WindowLifecycleWatcher;

// The state behind the voice notes: records a note while the talk control is held (at most 180 s), keeps every
// capture as a note of the session on disk, transcribes notes or files on the device, imports attached files,
// removes and exports notes. The only writer of the session. Every visible change ends with `changed`; nothing is
// sent after dispose(). Runs on the UI thread.
class AiVoiceInputController : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kMaxRecording {180000};
    static constexpr int kMaxContextLength = 2000;

    struct Parts {
        Clock *clock = nullptr;
        std::shared_ptr<AiVoiceModels> models;
        std::unique_ptr<AiVoiceRecogniser> recogniser;
        // Made on first use.
        std::function<std::unique_ptr<AiVoiceNoteStore>()> makeStore;
        std::function<std::unique_ptr<AiVoiceCapture>()> makeCapture;
        std::function<QCoro::Task<QString>(QString)> formatter;
    };
    using ExportAction = std::function<QCoro::Task<>(QList<AiVoiceNote>)>;

    explicit AiVoiceInputController(Parts parts, QObject *parent = nullptr);
    // The device's store, microphone and recogniser over the model service.
    AiVoiceInputController(AiSecretaryModelService &models, Clock &clock, QObject *parent = nullptr);
    ~AiVoiceInputController() override;

    QCoro::Task<> initializeNotes();
    // Follows the window's lifecycle once; later calls do nothing.
    void observeLifecycle(WindowLifecycleWatcher *watcher);
    void didChangeAppLifecycleState(AppLifecycleState state);

    QCoro::Task<> begin();
    QCoro::Task<> release();
    void armCancellation(bool armed);
    QCoro::Task<> cancel();
    QCoro::Task<> transcribeQueued(
        std::optional<QStringList> noteIds = std::nullopt, std::optional<QString> preparingStatus = std::nullopt);
    QCoro::Task<> transcribeFile(QString path);
    QCoro::Task<> enqueueFile(QString path, bool fromVideo, QString name, double seconds);
    QCoro::Task<bool> exportNotes(QStringList noteIds, ExportAction action);
    QCoro::Task<> removeNote(QString noteId);
    QCoro::Task<bool> setTranscribeBehavior(AiVoiceTranscribeBehavior behavior);
    QCoro::Task<bool> setTranscriptionContext(QString text);
    QCoro::Task<bool> isSpeechModelReady();
    void clearError();
    void dispose();
    // Disposes, and deletes the controller once every step it runs has ended (a model download, a transcription,
    // an export, a save): a step that resumes after its owner went reads only a live controller.
    void disposeLater();
    // Steps under way, the disposal's own among them.
    int runningSteps() const { return m_steps.running(); }

    AiVoicePhase phase() const { return m_phase; }
    const QString &contextPrompt() const { return m_session.contextPrompt(); }
    AiVoiceTranscribeBehavior transcribeBehavior() const { return m_session.transcribeBehavior(); }
    std::chrono::milliseconds elapsed() const { return m_meter.elapsed(); }
    const QString &statusText() const { return m_statusText; }
    const QString &partialText() const { return m_partialText; }
    std::optional<double> progress() const { return m_progress; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool modelInstallFailed() const { return m_modelInstallFailed; }
    bool cancelArmed() const { return m_cancelArmed; }
    bool transcriptionWork() const { return m_transcriptionWork; }
    int notesRevision() const { return m_session.revision(); }
    int savedCaptureCount() const { return m_savedCaptureCount; }
    const std::optional<QString> &lastSavedNoteId() const { return m_lastSavedNoteId; }
    const QString &lastTranscript() const { return m_lastTranscript; }
    int transcriptRevision() const { return m_transcriptRevision; }
    QList<AiVoiceNote> notes() const { return m_session.notes(); }
    QList<AiVoiceBatchText> batches() const { return m_session.batches(); }
    QList<double> levels() const { return m_meter.levels(); }
    int pendingNoteCount() const;
    bool isDisposed() const { return m_disposed; }
    // The talk control is held for the current start.
    bool isHolding() const { return m_holding; }

    static QList<double> levelPreview(const QList<double> &history)
    {
        return AiVoiceRecordingMeter::levelPreview(history);
    }
    static double levelOf(double rms) { return AiVoiceRecordingMeter::levelOf(rms); }

signals:
    void changed();

private:
    using RunningStep = AiVoiceStepCount::Step;

    void notifyChanged();
    void onLevel(double rms, double seconds);
    void onTick();
    void stopTimers();
    void failTranscription(const std::exception_ptr &failure, const QString &otherwise);
    QCoro::Task<std::optional<AiVoiceNote>> saveCapture();
    AiVoiceSpeechModel::Reports modelReports();
    QCoro::Task<> loadNotes();
    QCoro::Task<> runDisposal();
    AiVoiceCapture &recorder();
    bool stopped() const { return m_stopRequested || m_disposed; }
    // A file's partial text is trimmed.
    AiVoiceRecogniser::ProgressCallback progressCallback(bool fromFile);
    AiVoiceRecogniser::StatusCallback statusCallback();

    Clock &m_clock;
    AiVoiceSpeechModel m_model;
    std::function<std::unique_ptr<AiVoiceCapture>()> m_makeCapture;
    std::function<QCoro::Task<QString>(QString)> m_formatter;
    AiVoiceNoteSession m_session;
    std::unique_ptr<AiVoiceCapture> m_recorder;

    AiVoicePhase m_phase = AiVoicePhase::Idle;
    QString m_statusText;
    QString m_partialText;
    std::optional<double> m_progress;
    std::optional<QString> m_errorMessage;
    bool m_modelInstallFailed = false;
    bool m_cancelArmed = false;
    bool m_transcriptionWork = false;
    int m_savedCaptureCount = 0;
    std::optional<QString> m_lastSavedNoteId;
    QString m_lastTranscript;
    int m_transcriptRevision = 0;

    AiVoiceRecordingMeter m_meter {m_clock, kMaxRecording};
    ClockTimer m_ticker;
    ClockTimer m_limitTimer;
    bool m_holding = false;
    bool m_stopRequested = false;
    bool m_disposed = false;
    bool m_observingLifecycle = false;
    AiVoiceStepCount m_steps {*this};
    QMetaObject::Connection m_lifecycle;
    // The store write now running; opened when it ends.
    std::shared_ptr<CompletionGate> m_pendingSave;
    // The one loading of the session; opened when it ends.
    std::shared_ptr<CompletionGate> m_notesLoad;
    std::exception_ptr m_loadError;
};
