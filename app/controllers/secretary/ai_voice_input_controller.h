#pragma once

#include "app/models/secretary/ai_voice_note.h"
#include "app/models/speech_models/ai_secretary_installed_model.h"
#include "app/services/secretary/device_ai_secretary_r4_runtime.h"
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

enum class AiVoicePhase { Idle, Preparing, Recording, Saving, Transcribing, Cancelling };

QString aiVoicePhaseName(AiVoicePhase phase);

// What the controller uses of the speech recogniser's client.
class AiVoiceRecogniser {
public:
    using StatusCallback = DeviceAiSecretaryR4Runtime::StatusCallback;
    using ProgressCallback = DeviceAiSecretaryR4Runtime::ProgressCallback;

    virtual ~AiVoiceRecogniser() = default;
    virtual QCoro::Task<> selectModel(AiSecretaryInstalledModel model) = 0;
    virtual QCoro::Task<> warmUp(StatusCallback onStatus) = 0;
    virtual QCoro::Task<AiSecretaryTranscriptionResult> transcribeFile(
        QString path, ProgressCallback onProgress, StatusCallback onStatus)
        = 0;
    virtual QCoro::Task<AiSecretaryTranscriptionResult> transcribeFiles(
        QStringList paths, AiSecretarySpeechContext context, ProgressCallback onProgress, StatusCallback onStatus)
        = 0;
    virtual QCoro::Task<> cancelRecording() = 0;
    virtual void dispose() = 0;
    virtual bool isDisposed() const = 0;
    virtual bool isPrepared() const = 0;

    // The host's recogniser behind the channel client.
    static std::unique_ptr<AiVoiceRecogniser> overChannel(BinaryMessenger appEnd, AiSecretaryModelService &models);
    static std::unique_ptr<AiVoiceRecogniser> over(std::unique_ptr<DeviceAiSecretaryR4Runtime> runtime);
};

// What the controller uses of the speech model service.
class AiVoiceModels {
public:
    using StatusCallback = std::function<void(const QString &)>;
    using ProgressCallback = std::function<void(double)>;

    // One use of the installed model; closing it more than once is harmless.
    struct Lease {
        AiSecretaryInstalledModel model;
        std::function<QCoro::Task<>()> close;
    };

    virtual ~AiVoiceModels() = default;
    virtual QCoro::Task<Lease> acquireModel() = 0;
    virtual QCoro::Task<> ensureInstalled(StatusCallback onStatus, ProgressCallback onProgress) = 0;
    virtual QCoro::Task<bool> isModelReady() = 0;
    virtual bool downloading() const = 0;
    virtual bool hasInstalledModel() const = 0;
    virtual std::optional<QString> lastError() const = 0;
    // An installed model or a catalogue release is known.
    virtual bool knowsRelease() const { return hasInstalledModel(); }

    static std::unique_ptr<AiVoiceModels> over(AiSecretaryModelService &service);
};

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
    int runningSteps() const { return m_runningSteps; }

    AiVoicePhase phase() const { return m_phase; }
    const QString &contextPrompt() const { return m_contextPrompt; }
    AiVoiceTranscribeBehavior transcribeBehavior() const { return m_transcribeBehavior; }
    std::chrono::milliseconds elapsed() const { return m_elapsed; }
    const QString &statusText() const { return m_statusText; }
    const QString &partialText() const { return m_partialText; }
    std::optional<double> progress() const { return m_progress; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool modelInstallFailed() const { return m_modelInstallFailed; }
    bool cancelArmed() const { return m_cancelArmed; }
    bool transcriptionWork() const { return m_transcriptionWork; }
    int notesRevision() const { return m_notesRevision; }
    int savedCaptureCount() const { return m_savedCaptureCount; }
    const std::optional<QString> &lastSavedNoteId() const { return m_lastSavedNoteId; }
    const QString &lastTranscript() const { return m_lastTranscript; }
    int transcriptRevision() const { return m_transcriptRevision; }
    QList<AiVoiceNote> notes() const { return m_notes; }
    QList<AiVoiceBatchText> batches() const { return m_batches; }
    QList<double> levels() const { return m_visibleLevels; }
    int pendingNoteCount() const;
    bool isDisposed() const { return m_disposed; }
    // The talk control is held for the current start.
    bool isHolding() const { return m_holding; }

    // The 32-value preview of a recording's levels; empty for an empty history.
    static QList<double> levelPreview(const QList<double> &history);
    // Linear RMS amplitude as a 0..1 level: -60 dBFS and below read 0, -5 dBFS and above 1.
    static double levelOf(double rms);

signals:
    void changed();

private:
    class RunningStep;

    void endStep();
    void notifyChanged();
    void onLevel(double rms, double seconds);
    void onTick();
    void updateElapsed();
    void stopTimers();
    void failTranscription(const std::exception_ptr &failure, const QString &otherwise);
    QCoro::Task<std::optional<AiVoiceNote>> saveCapture();
    QCoro::Task<AiVoiceNote> retainNote(
        QString path, QString name, double seconds, bool fromVideo = false, QList<double> levels = {});
    QCoro::Task<> closeLease();
    QCoro::Task<bool> prepareModel();
    QCoro::Task<bool> prepareSpeechModel();
    QCoro::Task<> loadNotes();
    QCoro::Task<> runDisposal();
    AiVoiceSession sessionWith(QList<AiVoiceNote> notes, QList<AiVoiceBatchText> batches) const;
    AiVoiceNoteStore &store();
    AiVoiceCapture &recorder();
    bool stopped() const { return m_stopRequested || m_disposed; }
    AiVoiceRecogniser::ProgressCallback queuedProgress();
    AiVoiceRecogniser::ProgressCallback fileProgress();
    AiVoiceRecogniser::StatusCallback statusCallback();

    Clock &m_clock;
    std::shared_ptr<AiVoiceModels> m_models;
    std::unique_ptr<AiVoiceRecogniser> m_runtime;
    std::function<std::unique_ptr<AiVoiceNoteStore>()> m_makeStore;
    std::function<std::unique_ptr<AiVoiceCapture>()> m_makeCapture;
    std::function<QCoro::Task<QString>(QString)> m_formatter;
    std::unique_ptr<AiVoiceNoteStore> m_store;
    std::unique_ptr<AiVoiceCapture> m_recorder;

    AiVoicePhase m_phase = AiVoicePhase::Idle;
    QString m_contextPrompt;
    AiVoiceTranscribeBehavior m_transcribeBehavior = AiVoiceTranscribeBehavior::Ask;
    std::chrono::milliseconds m_elapsed {0};
    QString m_statusText;
    QString m_partialText;
    std::optional<double> m_progress;
    std::optional<QString> m_errorMessage;
    bool m_modelInstallFailed = false;
    bool m_cancelArmed = false;
    bool m_transcriptionWork = false;
    int m_notesRevision = 0;
    int m_savedCaptureCount = 0;
    std::optional<QString> m_lastSavedNoteId;
    QString m_lastTranscript;
    int m_transcriptRevision = 0;

    QList<AiVoiceNote> m_notes;
    QList<AiVoiceBatchText> m_batches;
    QList<double> m_visibleLevels;
    QList<double> m_levelHistory;
    double m_level = 0;
    double m_nativeSeconds = 0;
    std::optional<qint64> m_stopwatchStart; // steady micros while running
    qint64 m_stopwatchElapsed = 0;
    ClockTimer m_ticker;
    ClockTimer m_limitTimer;
    bool m_holding = false;
    bool m_stopRequested = false;
    bool m_disposed = false;
    bool m_observingLifecycle = false;
    bool m_deleteWhenDisposed = false;
    bool m_deleteScheduled = false;
    int m_runningSteps = 0;
    std::optional<AiVoiceModels::Lease> m_lease;
    QMetaObject::Connection m_lifecycle;
    // The store write now running; opened when it ends.
    std::shared_ptr<CompletionGate> m_pendingSave;
    // The one loading of the session; opened when it ends.
    std::shared_ptr<CompletionGate> m_notesLoad;
    std::exception_ptr m_loadError;
};
