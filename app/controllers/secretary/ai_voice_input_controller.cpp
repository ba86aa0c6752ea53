#include "app/controllers/secretary/ai_voice_input_controller.h"

#include "app/services/secretary/ai_secretary_state_error.h"
#include "app/services/secretary/ai_transcript_finalizer.h"
#include "app/services/secretary/ai_voice_capture.h"
#include "app/services/secretary/ai_voice_note_store.h"
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/services/speech_models/ai_secretary_runtime_exception.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "app/storage/content_cache_setup.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/completion_gate.h"
#include "app/utils/speech_models/ai_secretary_presentation.h"

#include <QPointer>
#include <QSet>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kNotesUnavailable = u"Аудио тарихын ашу мүмкін болмады."_s;
const QString kBusy = u"Алдымен ағымдағы әрекетті аяқтаңыз."_s;
const QString kFirstDownload = u"Модель бірінші рет құрылғыға жүктелуде — бұған сәл уақыт кетеді…"_s;

class ChannelRecogniser final : public AiVoiceRecogniser {
public:
    explicit ChannelRecogniser(std::unique_ptr<DeviceAiSecretaryR4Runtime> runtime)
        : m_runtime(std::move(runtime))
    {
    }
    QCoro::Task<> selectModel(AiSecretaryInstalledModel model) override { return m_runtime->selectModel(model); }
    QCoro::Task<> warmUp(StatusCallback onStatus) override { return m_runtime->warmUp(std::move(onStatus)); }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFile(
        QString path, ProgressCallback onProgress, StatusCallback onStatus) override
    {
        return m_runtime->transcribeFile(std::move(path), std::move(onProgress), std::move(onStatus));
    }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFiles(QStringList paths, AiSecretarySpeechContext context,
        ProgressCallback onProgress, StatusCallback onStatus) override
    {
        return m_runtime->transcribeFiles(
            std::move(paths), std::move(context), std::move(onProgress), std::move(onStatus));
    }
    QCoro::Task<> cancelRecording() override { return m_runtime->cancelRecording(); }
    void dispose() override { m_runtime->dispose(); }
    bool isDisposed() const override { return m_runtime->isDisposed(); }
    bool isPrepared() const override { return m_runtime->isPrepared(); }

private:
    std::unique_ptr<DeviceAiSecretaryR4Runtime> m_runtime;
};

// Without a host there is no recogniser: the client counts as closed.
class ClosedRecogniser final : public AiVoiceRecogniser {
public:
    QCoro::Task<> selectModel(AiSecretaryInstalledModel) override { co_return; }
    QCoro::Task<> warmUp(StatusCallback) override { co_return; }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFile(QString, ProgressCallback, StatusCallback) override
    {
        throw AiSecretaryStateError(u"Бұл құрылғыда сөйлеуді тану қолжетімсіз."_s);
        co_return {};
    }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFiles(
        QStringList, AiSecretarySpeechContext, ProgressCallback, StatusCallback) override
    {
        throw AiSecretaryStateError(u"Бұл құрылғыда сөйлеуді тану қолжетімсіз."_s);
        co_return {};
    }
    QCoro::Task<> cancelRecording() override { co_return; }
    void dispose() override { }
    bool isDisposed() const override { return true; }
    bool isPrepared() const override { return false; }
};

class ServiceModels final : public AiVoiceModels {
public:
    explicit ServiceModels(AiSecretaryModelService &service)
        : m_service(service)
    {
    }
    QCoro::Task<Lease> acquireModel() override
    {
        AiSecretaryModelLease lease = co_await m_service.acquireModel();
        co_return Lease {lease.model(), [lease]() mutable { return lease.close(); }};
    }
    QCoro::Task<> ensureInstalled(StatusCallback onStatus, ProgressCallback onProgress) override
    {
        return m_service.ensureInstalled(std::move(onStatus), std::move(onProgress));
    }
    QCoro::Task<bool> isModelReady() override { return m_service.isModelReady(); }
    bool downloading() const override { return m_service.downloading(); }
    bool hasInstalledModel() const override { return m_service.installed().has_value(); }
    std::optional<QString> lastError() const override { return m_service.error(); }
    bool knowsRelease() const override { return m_service.installed() || m_service.available(); }

private:
    AiSecretaryModelService &m_service;
};

QString firstMessage(const std::exception_ptr &failure, const QString &otherwise, bool stateErrorsToo)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AiSecretaryRuntimeException &error) {
        return AiSecretaryPresentation::error(error);
    } catch (const AiSecretaryStateError &error) {
        return stateErrorsToo ? AiSecretaryPresentation::error(error) : otherwise;
    } catch (...) {
        return otherwise;
    }
}

} // namespace

// Counts one step of the controller while it runs, from its first line to its end.
class AiVoiceInputController::RunningStep {
public:
    explicit RunningStep(AiVoiceInputController &owner)
        : m_owner(owner)
    {
        ++owner.m_runningSteps;
    }
    ~RunningStep() { m_owner.endStep(); }
    RunningStep(const RunningStep &) = delete;
    RunningStep &operator=(const RunningStep &) = delete;

private:
    AiVoiceInputController &m_owner;
};

QString aiVoicePhaseName(AiVoicePhase phase)
{
    switch (phase) {
    case AiVoicePhase::Idle:
        return u"AiVoicePhase.idle"_s;
    case AiVoicePhase::Preparing:
        return u"AiVoicePhase.preparing"_s;
    case AiVoicePhase::Recording:
        return u"AiVoicePhase.recording"_s;
    case AiVoicePhase::Saving:
        return u"AiVoicePhase.saving"_s;
    case AiVoicePhase::Transcribing:
        return u"AiVoicePhase.transcribing"_s;
    case AiVoicePhase::Cancelling:
        return u"AiVoicePhase.cancelling"_s;
    }
    return {};
}

std::unique_ptr<AiVoiceRecogniser> AiVoiceRecogniser::overChannel(
    BinaryMessenger appEnd, AiSecretaryModelService &models)
{
    return std::make_unique<ChannelRecogniser>(createAiSecretaryR4Runtime(std::move(appEnd), models));
}

std::unique_ptr<AiVoiceRecogniser> AiVoiceRecogniser::over(std::unique_ptr<DeviceAiSecretaryR4Runtime> runtime)
{
    return std::make_unique<ChannelRecogniser>(std::move(runtime));
}

std::unique_ptr<AiVoiceModels> AiVoiceModels::over(AiSecretaryModelService &service)
{
    return std::make_unique<ServiceModels>(service);
}

AiVoiceInputController::AiVoiceInputController(Parts parts, QObject *parent)
    : QObject(parent)
    , m_clock(*parts.clock)
    , m_models(std::move(parts.models))
    , m_runtime(std::move(parts.recogniser))
    , m_makeStore(std::move(parts.makeStore))
    , m_makeCapture(std::move(parts.makeCapture))
    , m_formatter(parts.formatter ? std::move(parts.formatter) : &AiTranscriptFinalizer::format)
{
}

AiVoiceInputController::AiVoiceInputController(AiSecretaryModelService &models, Clock &clock, QObject *parent)
    : AiVoiceInputController(
        [&] {
            Parts parts;
            parts.clock = &clock;
            parts.models = AiVoiceModels::over(models);
            const std::optional<BinaryMessenger> host = ContentCacheSetup::hostMessenger();
            if (host)
                parts.recogniser = AiVoiceRecogniser::overChannel(*host, models);
            else
                parts.recogniser = std::make_unique<ClosedRecogniser>();
            parts.makeStore = [&clock] { return createVoiceNoteStore(clock); };
            parts.makeCapture
                = [&clock]() -> std::unique_ptr<AiVoiceCapture> { return DeviceAiVoiceCapture::createDefault(clock); };
            return parts;
        }(),
        parent)
{
}

AiVoiceInputController::~AiVoiceInputController()
{
    m_ticker.cancel();
    m_limitTimer.cancel();
}

int AiVoiceInputController::pendingNoteCount() const
{
    return int(
        std::count_if(m_notes.begin(), m_notes.end(), [](const AiVoiceNote &note) { return !note.transcribed; }));
}

QList<double> AiVoiceInputController::levelPreview(const QList<double> &history)
{
    QList<double> preview;
    const qsizetype n = history.size();
    if (n == 0)
        return preview;
    preview.reserve(32);
    for (qsizetype i = 0; i < 32; ++i)
        preview << history[std::min(i * n / 32, n - 1)];
    return preview;
}

double AiVoiceInputController::levelOf(double rms)
{
    if (!std::isfinite(rms) || rms <= 0)
        return 0;
    return std::clamp((20 * std::log10(rms) + 60) / 55, 0.0, 1.0);
}

void AiVoiceInputController::notifyChanged()
{
    if (!m_disposed)
        emit changed();
}

AiVoiceNoteStore &AiVoiceInputController::store()
{
    if (!m_store)
        m_store = m_makeStore();
    return *m_store;
}

AiVoiceCapture &AiVoiceInputController::recorder()
{
    if (!m_recorder)
        m_recorder = m_makeCapture();
    return *m_recorder;
}

AiVoiceSession AiVoiceInputController::sessionWith(QList<AiVoiceNote> notes, QList<AiVoiceBatchText> batches) const
{
    return AiVoiceSession {std::move(notes), std::move(batches), m_contextPrompt, m_transcribeBehavior};
}

// ---- loading ----

QCoro::Task<> AiVoiceInputController::initializeNotes()
{
    if (!m_notesLoad) {
        m_notesLoad = std::make_shared<CompletionGate>();
        QCoro::Task<> load = loadNotes();
        Q_UNUSED(load);
    }
    const std::shared_ptr<CompletionGate> gate = m_notesLoad;
    co_await gate->wait();
}

QCoro::Task<> AiVoiceInputController::loadNotes()
{
    const RunningStep step(*this);
    const std::shared_ptr<CompletionGate> gate = m_notesLoad;
    try {
        const AiVoiceSession session = co_await store().load();
        m_contextPrompt = session.contextPrompt;
        m_transcribeBehavior = session.transcribeBehavior;
        m_notes.append(session.notes);
        m_batches.append(session.batches);
        ++m_notesRevision;
        notifyChanged();
    } catch (...) {
        m_loadError = std::current_exception();
    }
    gate->open();
}

// ---- lifecycle ----

void AiVoiceInputController::observeLifecycle(WindowLifecycleWatcher *watcher)
{
    if (m_observingLifecycle || m_disposed)
        return;
    m_observingLifecycle = true;
    if (watcher)
        m_lifecycle = connect(
            watcher, &WindowLifecycleWatcher::stateChanged, this, &AiVoiceInputController::didChangeAppLifecycleState);
}

void AiVoiceInputController::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (m_disposed || state == AppLifecycleState::Resumed || m_models->downloading())
        return;
    if (state == AppLifecycleState::Inactive || m_phase == AiVoicePhase::Saving)
        return;
    if (m_phase == AiVoicePhase::Preparing && m_transcriptionWork)
        return;
    QCoro::Task<> stop = cancel();
    Q_UNUSED(stop);
}

// ---- recording ----

QCoro::Task<> AiVoiceInputController::begin()
{
    const RunningStep step(*this);
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        co_return;
    m_transcriptionWork = false;
    m_holding = true;
    m_stopRequested = false;
    m_cancelArmed = false;
    m_errorMessage.reset();
    m_modelInstallFailed = false;
    m_elapsed = std::chrono::milliseconds {0};
    m_visibleLevels.clear();
    m_levelHistory.clear();
    m_level = 0;
    m_nativeSeconds = 0;
    m_partialText.clear();
    m_statusText = u"Микрофон қосылуда…"_s;
    m_progress.reset();
    m_phase = AiVoicePhase::Preparing;
    notifyChanged();

    bool started = false;
    std::exception_ptr failure;
    if (!m_disposed && m_holding) {
        try {
            co_await initializeNotes();
            if (m_loadError)
                throw AiSecretaryStateError(kNotesUnavailable);
            if (!m_disposed && m_holding) {
                const QString path = co_await store().recordingPath();
                if (!m_disposed && m_holding) {
                    QPointer<AiVoiceInputController> self = this;
                    // Named: g++ 12 destroys a temporary of an awaited expression twice, its weak reference too.
                    QCoro::Task<> starting = recorder().start(path, [self](double rms, double seconds) {
                        if (self)
                            self->onLevel(rms, seconds);
                    });
                    co_await std::move(starting);
                    if (m_disposed || !m_holding) {
                        try {
                            co_await recorder().cancel();
                        } catch (...) {
                        }
                    } else {
                        started = true;
                        m_phase = AiVoicePhase::Recording;
                        m_stopwatchElapsed = 0;
                        m_stopwatchStart = m_clock.steadyMicros();
                        m_ticker = m_clock.periodic(std::chrono::milliseconds(100), [this] { onTick(); });
                        m_limitTimer = m_clock.singleShot(kMaxRecording, [this] {
                            m_nativeSeconds = 180;
                            QCoro::Task<> end = release();
                            Q_UNUSED(end);
                        });
                        notifyChanged();
                    }
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        if (!m_stopRequested && !m_disposed)
            m_errorMessage = firstMessage(
                failure, u"Дауыс енгізуді бастау сәтсіз. Микрофон рұқсаты мен тану моделін тексеріңіз."_s, true);
        try {
            co_await recorder().cancel();
        } catch (...) {
        }
    }
    if (!started) {
        co_await closeLease();
        m_phase = AiVoicePhase::Idle;
        notifyChanged();
    }
}

void AiVoiceInputController::onLevel(double rms, double seconds)
{
    if (m_disposed || m_phase != AiVoicePhase::Recording)
        return;
    m_level = levelOf(rms);
    if (std::isfinite(seconds) && seconds >= 0)
        m_nativeSeconds = seconds;
    if (seconds >= 180) {
        QCoro::Task<> end = release();
        Q_UNUSED(end);
    }
}

void AiVoiceInputController::onTick()
{
    updateElapsed();
    m_visibleLevels << m_level;
    m_levelHistory << m_level;
    if (m_visibleLevels.size() > 20)
        m_visibleLevels.removeFirst();
    notifyChanged();
}

void AiVoiceInputController::updateElapsed()
{
    qint64 watch = m_stopwatchElapsed;
    if (m_stopwatchStart)
        watch += m_clock.steadyMicros() - *m_stopwatchStart;
    const qint64 nativeMs = std::llround(m_nativeSeconds * 1000);
    const qint64 micros = watch >= nativeMs * 1000 ? watch : nativeMs * 1000;
    const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(micros));
    m_elapsed = std::min<std::chrono::milliseconds>(duration, kMaxRecording);
}

void AiVoiceInputController::stopTimers()
{
    m_ticker.cancel();
    m_limitTimer.cancel();
    if (m_stopwatchStart) {
        m_stopwatchElapsed += m_clock.steadyMicros() - *m_stopwatchStart;
        m_stopwatchStart.reset();
    }
    updateElapsed();
}

QCoro::Task<> AiVoiceInputController::release()
{
    const RunningStep step(*this);
    m_holding = false;
    if (m_phase == AiVoicePhase::Preparing) {
        m_stopRequested = true;
        co_return;
    }
    if (m_phase != AiVoicePhase::Recording)
        co_return;
    if (m_cancelArmed) {
        co_await cancel();
        co_return;
    }
    stopTimers();
    const auto gate = std::make_shared<CompletionGate>();
    m_pendingSave = gate;
    const std::optional<AiVoiceNote> note = co_await saveCapture();
    if (m_pendingSave == gate)
        m_pendingSave.reset();
    gate->open();
    if (!note || m_disposed || m_transcribeBehavior != AiVoiceTranscribeBehavior::Now)
        co_return;
    bool ready = false;
    try {
        ready = co_await isSpeechModelReady();
    } catch (...) {
    }
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        co_return;
    std::optional<QString> status;
    if (!ready)
        status = kFirstDownload;
    QStringList ids;
    ids << note->id;
    QCoro::Task<> transcribing = transcribeQueued(ids, status);
    co_await std::move(transcribing);
}

void AiVoiceInputController::armCancellation(bool armed)
{
    if (m_cancelArmed == armed || m_phase == AiVoicePhase::Idle)
        return;
    m_cancelArmed = armed;
    notifyChanged();
}

QCoro::Task<std::optional<AiVoiceNote>> AiVoiceInputController::saveCapture()
{
    m_phase = AiVoicePhase::Saving;
    m_statusText = u"Дыбыс жазбасы сақталуда…"_s;
    notifyChanged();
    std::optional<AiVoiceNote> saved;
    try {
        const std::optional<QString> path = co_await recorder().stop();
        if (!path)
            throw AiSecretaryStateError(u"Дыбыс жазбасы сақталмады."_s);
        const QList<double> preview = levelPreview(m_levelHistory);
        const AiVoiceNote note
            = co_await retainNote(*path, u"Дыбыс жазбасы"_s, double(m_elapsed.count()) / 1000, false, preview);
        m_lastSavedNoteId = note.id;
        ++m_savedCaptureCount;
        saved = note;
    } catch (...) {
        m_errorMessage = u"Дыбыс жазбасы сақталмады. Қайта көріңіз."_s;
    }
    m_cancelArmed = false;
    m_phase = AiVoicePhase::Idle;
    notifyChanged();
    co_return saved;
}

QCoro::Task<AiVoiceNote> AiVoiceInputController::retainNote(
    QString path, QString name, double seconds, bool fromVideo, QList<double> levels)
{
    const AiVoiceNote note = co_await store().retain(path, fromVideo, levels, name, seconds);
    QList<AiVoiceNote> notes = m_notes;
    notes << note;
    co_await store().save(sessionWith(notes, m_batches));
    m_notes.append(note);
    ++m_notesRevision;
    co_return note;
}

// ---- cancelling ----

QCoro::Task<> AiVoiceInputController::cancel()
{
    const RunningStep step(*this);
    if (m_phase == AiVoicePhase::Saving) {
        if (const std::shared_ptr<CompletionGate> gate = m_pendingSave)
            co_await gate->wait();
        co_return;
    }
    if (m_phase != AiVoicePhase::Idle)
        m_errorMessage.reset();
    m_holding = false;
    m_stopRequested = true;
    m_cancelArmed = false;
    stopTimers();
    if (m_phase == AiVoicePhase::Transcribing) {
        m_phase = AiVoicePhase::Cancelling;
        notifyChanged();
        try {
            co_await m_runtime->cancelRecording();
        } catch (...) {
        }
        co_return;
    }
    if (m_phase == AiVoicePhase::Recording) {
        m_phase = AiVoicePhase::Cancelling;
        notifyChanged();
        try {
            co_await recorder().cancel();
        } catch (...) {
        }
        co_await closeLease();
        m_phase = AiVoicePhase::Idle;
        notifyChanged();
        co_return;
    }
    notifyChanged();
}

// ---- the model ----

QCoro::Task<> AiVoiceInputController::closeLease()
{
    const std::optional<AiVoiceModels::Lease> lease = std::exchange(m_lease, std::nullopt);
    if (!lease || !lease->close)
        co_return;
    const std::function<QCoro::Task<>()> close = lease->close;
    QCoro::Task<> closing = close();
    co_await std::move(closing);
}

QCoro::Task<bool> AiVoiceInputController::isSpeechModelReady()
{
    const RunningStep step(*this);
    if (m_runtime->isPrepared())
        co_return true;
    const std::shared_ptr<AiVoiceModels> models = m_models;
    co_return co_await models->isModelReady();
}

QCoro::Task<bool> AiVoiceInputController::prepareModel()
{
    const std::shared_ptr<AiVoiceModels> models = m_models;
    std::exception_ptr acquireFailure;
    try {
        m_lease = co_await models->acquireModel();
    } catch (...) {
        acquireFailure = std::current_exception();
    }
    if (acquireFailure) {
        if (models->hasInstalledModel())
            std::rethrow_exception(acquireFailure);
        if (!m_runtime->isPrepared()) {
            bool failed = false;
            try {
                QPointer<AiVoiceInputController> self = this;
                QCoro::Task<> installing = models->ensureInstalled(statusCallback(), [self](double fraction) {
                    if (!self || self->stopped())
                        return;
                    self->m_progress = fraction;
                    self->notifyChanged();
                });
                co_await std::move(installing);
                if (stopped())
                    co_return false;
                m_lease = co_await models->acquireModel();
                m_progress.reset();
            } catch (...) {
                failed = true;
            }
            if (failed) {
                if (stopped())
                    co_return false;
                m_modelInstallFailed = true;
                const std::optional<QString> lastError = models->lastError();
                m_errorMessage = lastError
                    ? AiSecretaryPresentation::error(*lastError)
                    : u"Қажетті файлдар жүктелмеді. Интернет байланысын тексеріп, қайта көріңіз."_s;
                co_return false;
            }
        }
    }
    if (m_disposed)
        co_return false;
    co_return !m_stopRequested;
}

QCoro::Task<bool> AiVoiceInputController::prepareSpeechModel()
{
    // Named tasks only: see CONTRIBUTING.md on awaiting in a condition.
    QCoro::Task<bool> preparing = prepareModel();
    const bool prepared = co_await std::move(preparing);
    if (!prepared)
        co_return false;
    if (m_lease) {
        QCoro::Task<> selecting = m_runtime->selectModel(m_lease->model);
        co_await std::move(selecting);
    }
    if (stopped())
        co_return false;
    m_statusText = u"Дайындалуда…"_s;
    notifyChanged();
    QCoro::Task<> warming = m_runtime->warmUp(statusCallback());
    co_await std::move(warming);
    if (m_disposed)
        co_return false;
    co_return !m_stopRequested;
}

AiVoiceRecogniser::StatusCallback AiVoiceInputController::statusCallback()
{
    // The model service and the runtime may call it after the controller went: a weak reference.
    QPointer<AiVoiceInputController> self = this;
    return [self](const QString &message) {
        if (!self || self->stopped())
            return;
        self->m_statusText = AiSecretaryPresentation::status(message);
        self->notifyChanged();
    };
}

AiVoiceRecogniser::ProgressCallback AiVoiceInputController::queuedProgress()
{
    QPointer<AiVoiceInputController> self = this;
    return [self](double processed, double total, const QString &partial) {
        if (!self || self->stopped())
            return;
        if (total > 0)
            self->m_progress = std::clamp(processed / total, 0.0, 1.0);
        else
            self->m_progress.reset();
        self->m_partialText = partial;
        self->notifyChanged();
    };
}

AiVoiceRecogniser::ProgressCallback AiVoiceInputController::fileProgress()
{
    QPointer<AiVoiceInputController> self = this;
    return [self](double processed, double total, const QString &partial) {
        if (!self || self->stopped())
            return;
        if (std::isfinite(processed) && std::isfinite(total) && total > 0)
            self->m_progress = std::clamp(processed / total, 0.0, 1.0);
        else
            self->m_progress.reset();
        self->m_partialText = partial.trimmed();
        self->notifyChanged();
    };
}

// ---- transcription ----

QCoro::Task<> AiVoiceInputController::transcribeQueued(
    std::optional<QStringList> noteIds, std::optional<QString> preparingStatus)
{
    const RunningStep step(*this);
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        co_return;
    co_await initializeNotes();
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        co_return;
    QList<AiVoiceNote> selected;
    for (const AiVoiceNote &note : std::as_const(m_notes))
        if (!note.transcribed && (!noteIds || noteIds->contains(note.id)))
            selected << note;
    if (selected.isEmpty())
        co_return;
    const bool several = selected.size() > 1;

    m_stopRequested = false;
    m_errorMessage.reset();
    m_modelInstallFailed = false;
    m_transcriptionWork = true;
    m_partialText.clear();
    m_progress.reset();
    m_phase = AiVoicePhase::Preparing;
    m_statusText = preparingStatus ? *preparingStatus
        : several                  ? u"Аудиолар бірге тануға дайындалуда…"_s
                                   : u"Аудио тануға дайындалуда…"_s;
    notifyChanged();

    std::exception_ptr failure;
    try {
        if (m_runtime->isDisposed())
            throw AiSecretaryRuntimeException(u"Бұл құрылғыда сөйлеуді тану қолжетімсіз."_s);
        QCoro::Task<bool> preparing = prepareSpeechModel();
        const bool prepared = co_await std::move(preparing);
        if (prepared) {
            m_phase = AiVoicePhase::Transcribing;
            m_statusText = several ? u"Барлық аудио бірге мәтінге айналуда…"_s : u"Аудио мәтінге айналуда…"_s;
            notifyChanged();
            QStringList paths;
            AiSecretarySpeechContext context;
            context.contextPrompt = m_contextPrompt;
            for (const AiVoiceNote &note : std::as_const(selected)) {
                paths << note.path;
                if (!note.levels.isEmpty() && !note.fromVideo)
                    context.clipEndSeconds << double(note.createdAt.toMSecsSinceEpoch()) / 1000;
                else
                    context.clipEndSeconds << std::nullopt;
            }
            QCoro::Task<AiSecretaryTranscriptionResult> transcribing
                = m_runtime->transcribeFiles(paths, context, queuedProgress(), statusCallback());
            const AiSecretaryTranscriptionResult result = co_await std::move(transcribing);
            if (!stopped()) {
                const QString trimmed = result.text.trimmed();
                if (result.isEmpty || trimmed.isEmpty())
                    throw AiSecretaryRuntimeException(u"Аудиоларда сөйлеу дыбысы анықталмады. Жазбалар сақталды."_s);
                m_statusText = u"Мәтін реттелуде…"_s;
                notifyChanged();
                const std::function<QCoro::Task<QString>(QString)> formatter = m_formatter;
                const QString formatted = co_await formatter(trimmed);
                if (!stopped()) {
                    AiVoiceBatchText batch;
                    batch.id = u"batch-"_s + QString::number(m_clock.nowUtcMicros());
                    for (const AiVoiceNote &note : std::as_const(selected))
                        if (!batch.notes.contains(note.id))
                            batch.notes << note.id;
                    batch.raw = result.rawText ? result.rawText->trimmed() : trimmed;
                    batch.text = formatted;
                    batch.createdAt = m_clock.nowUtc();
                    QList<AiVoiceNote> notes = m_notes;
                    for (AiVoiceNote &note : notes)
                        if (batch.notes.contains(note.id) && !note.transcribed)
                            note = note.asTranscribed();
                    QList<AiVoiceBatchText> batches = m_batches;
                    batches << batch;
                    co_await store().save(sessionWith(notes, batches));
                    m_notes = notes;
                    m_batches = batches;
                    ++m_notesRevision;
                    m_lastTranscript = formatted;
                    ++m_transcriptRevision;
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !stopped())
        m_errorMessage
            = firstMessage(failure, u"Аудиоларды мәтінге айналдыру сәтсіз. Жазбалар сақталды, қайта көріңіз."_s, false);
    co_await closeLease();
    m_phase = AiVoicePhase::Idle;
    m_partialText.clear();
    m_progress.reset();
    notifyChanged();
}

QCoro::Task<> AiVoiceInputController::transcribeFile(QString path)
{
    const RunningStep step(*this);
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        co_return;
    m_transcriptionWork = true;
    m_stopRequested = false;
    m_holding = false;
    m_errorMessage.reset();
    m_modelInstallFailed = false;
    m_partialText.clear();
    m_progress.reset();
    m_statusText = u"Файлдан мәтін алуға дайындалуда…"_s;
    m_phase = AiVoicePhase::Preparing;
    notifyChanged();

    std::optional<QString> formatted;
    std::exception_ptr failure;
    if (m_runtime->isDisposed()) {
        m_errorMessage = u"Бұл құрылғыда файлдан мәтін алу әзірге қолжетімсіз."_s;
    } else {
        try {
            QCoro::Task<bool> preparing = prepareModel();
            const bool prepared = co_await std::move(preparing);
            if (prepared) {
                if (m_lease) {
                    QCoro::Task<> selecting = m_runtime->selectModel(m_lease->model);
                    co_await std::move(selecting);
                }
                if (!stopped()) {
                    m_phase = AiVoicePhase::Transcribing;
                    m_statusText = u"Файлдағы дыбыс мәтінге айналуда…"_s;
                    notifyChanged();
                    QCoro::Task<AiSecretaryTranscriptionResult> transcribing
                        = m_runtime->transcribeFile(path, fileProgress(), statusCallback());
                    const AiSecretaryTranscriptionResult result = co_await std::move(transcribing);
                    if (!stopped()) {
                        const QString trimmed = result.text.trimmed();
                        if (result.isEmpty || trimmed.isEmpty()) {
                            m_errorMessage = u"Файлда сөйлеу дыбысы анықталмады."_s;
                        } else {
                            m_statusText = u"Мәтін реттелуде…"_s;
                            notifyChanged();
                            const std::function<QCoro::Task<QString>(QString)> formatter = m_formatter;
                            formatted = co_await formatter(trimmed);
                        }
                    }
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure && !stopped())
        m_errorMessage = firstMessage(failure, u"Файлдан мәтін алу сәтсіз. Қайта көріңіз."_s, false);
    co_await closeLease();
    m_phase = AiVoicePhase::Idle;
    m_partialText.clear();
    m_progress.reset();
    if (formatted && !stopped()) {
        m_lastTranscript = *formatted;
        ++m_transcriptRevision;
    }
    notifyChanged();
}

// ---- notes ----

QCoro::Task<> AiVoiceInputController::enqueueFile(QString path, bool fromVideo, QString name, double seconds)
{
    const RunningStep step(*this);
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        throw AiSecretaryStateError(kBusy);
    co_await initializeNotes();
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        throw AiSecretaryStateError(kBusy);
    if (m_loadError)
        throw AiSecretaryStateError(kNotesUnavailable);
    m_phase = AiVoicePhase::Saving;
    m_transcriptionWork = true;
    m_errorMessage.reset();
    m_statusText = u"Аудио хабарлама сақталуда…"_s;
    notifyChanged();
    const auto gate = std::make_shared<CompletionGate>();
    m_pendingSave = gate;
    std::exception_ptr failure;
    try {
        co_await retainNote(path, name, seconds, fromVideo);
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_pendingSave == gate)
        m_pendingSave.reset();
    gate->open();
    m_phase = AiVoicePhase::Idle;
    notifyChanged();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> AiVoiceInputController::exportNotes(QStringList noteIds, ExportAction action)
{
    const RunningStep step(*this);
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        co_return false;
    co_await initializeNotes();
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        co_return false;
    QList<AiVoiceNote> chosen;
    bool valid = !noteIds.isEmpty() && QSet<QString>(noteIds.begin(), noteIds.end()).size() == noteIds.size();
    for (const QString &id : std::as_const(noteIds)) {
        if (!valid)
            break;
        const auto found
            = std::find_if(m_notes.begin(), m_notes.end(), [&](const AiVoiceNote &note) { return note.id == id; });
        if (found == m_notes.end())
            valid = false;
        else
            chosen << *found;
    }
    if (!valid) {
        m_errorMessage = u"Аудио жазбаларды таңдаңыз."_s;
        notifyChanged();
        co_return false;
    }
    m_phase = AiVoicePhase::Saving;
    m_errorMessage.reset();
    m_statusText = u"Аудио шығаруға дайындалуда…"_s;
    notifyChanged();
    bool done = false;
    try {
        QCoro::Task<> running = action(chosen);
        co_await std::move(running);
        done = true;
    } catch (...) {
        if (!m_disposed)
            m_errorMessage = u"Аудионы шығару сәтсіз. Бастапқы жазбалар сақталды, қайта көріңіз."_s;
    }
    m_phase = AiVoicePhase::Idle;
    notifyChanged();
    co_return done;
}

QCoro::Task<> AiVoiceInputController::removeNote(QString noteId)
{
    const RunningStep step(*this);
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        co_return;
    const auto found
        = std::find_if(m_notes.begin(), m_notes.end(), [&](const AiVoiceNote &note) { return note.id == noteId; });
    if (found == m_notes.end())
        co_return;
    const AiVoiceNote removed = *found;
    m_phase = AiVoicePhase::Saving;
    notifyChanged();
    const auto gate = std::make_shared<CompletionGate>();
    m_pendingSave = gate;
    QList<AiVoiceNote> notes = m_notes;
    notes.removeIf([&](const AiVoiceNote &note) { return note.id == noteId; });
    bool saved = false;
    try {
        co_await store().save(sessionWith(notes, m_batches));
        saved = true;
    } catch (...) {
        m_errorMessage = u"Жазбаны өшіру сәтсіз. Қайта көріңіз."_s;
    }
    if (saved) {
        m_notes = notes;
        ++m_notesRevision;
        try {
            co_await store().deleteFile(removed.path);
        } catch (...) {
        }
    }
    if (m_pendingSave == gate)
        m_pendingSave.reset();
    gate->open();
    m_phase = AiVoicePhase::Idle;
    notifyChanged();
}

QCoro::Task<bool> AiVoiceInputController::setTranscribeBehavior(AiVoiceTranscribeBehavior behavior)
{
    const RunningStep step(*this);
    if (m_disposed)
        co_return false;
    co_await initializeNotes();
    if (m_disposed || m_phase != AiVoicePhase::Idle || m_loadError)
        co_return false;
    if (behavior == m_transcribeBehavior)
        co_return true;
    m_phase = AiVoicePhase::Saving;
    m_errorMessage.reset();
    notifyChanged();
    const auto gate = std::make_shared<CompletionGate>();
    m_pendingSave = gate;
    AiVoiceSession session = sessionWith(m_notes, m_batches);
    session.transcribeBehavior = behavior;
    bool saved = false;
    try {
        co_await store().save(session);
        saved = true;
    } catch (...) {
        m_errorMessage = u"Баптауды сақтау сәтсіз."_s;
    }
    if (saved) {
        m_transcribeBehavior = behavior;
        ++m_notesRevision;
    }
    if (m_pendingSave == gate)
        m_pendingSave.reset();
    gate->open();
    m_phase = AiVoicePhase::Idle;
    notifyChanged();
    co_return saved;
}

QCoro::Task<bool> AiVoiceInputController::setTranscriptionContext(QString text)
{
    const RunningStep step(*this);
    if (m_disposed)
        co_return false;
    co_await initializeNotes();
    if (m_disposed || m_phase != AiVoicePhase::Idle || m_loadError)
        co_return false;
    const QString trimmed = text.trimmed();
    if (trimmed.size() > kMaxContextLength)
        co_return false;
    m_phase = AiVoicePhase::Saving;
    m_errorMessage.reset();
    notifyChanged();
    const auto gate = std::make_shared<CompletionGate>();
    m_pendingSave = gate;
    AiVoiceSession session = sessionWith(m_notes, m_batches);
    session.contextPrompt = trimmed;
    bool saved = false;
    try {
        co_await store().save(session);
        saved = true;
    } catch (...) {
        m_errorMessage = u"Тану контекстін сақтау сәтсіз."_s;
    }
    if (saved) {
        m_contextPrompt = trimmed;
        ++m_notesRevision;
    }
    if (m_pendingSave == gate)
        m_pendingSave.reset();
    gate->open();
    m_phase = AiVoicePhase::Idle;
    notifyChanged();
    co_return saved;
}

void AiVoiceInputController::clearError()
{
    m_errorMessage.reset();
    m_modelInstallFailed = false;
    notifyChanged();
}

// ---- disposal ----

void AiVoiceInputController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_observingLifecycle)
        disconnect(m_lifecycle);
    QCoro::Task<> disposal = runDisposal();
    Q_UNUSED(disposal);
    m_runtime->dispose();
}

void AiVoiceInputController::disposeLater()
{
    m_deleteWhenDisposed = true;
    dispose();
    if (m_runningSteps == 0 && !m_deleteScheduled) {
        m_deleteScheduled = true;
        deleteLater();
    }
}

void AiVoiceInputController::endStep()
{
    --m_runningSteps;
    if (m_runningSteps == 0 && m_deleteWhenDisposed && !m_deleteScheduled) {
        m_deleteScheduled = true;
        deleteLater(); // on a later turn: the step that ended here is still returning
    }
}

QCoro::Task<> AiVoiceInputController::runDisposal()
{
    const RunningStep step(*this);
    try {
        co_await cancel();
    } catch (...) {
    }
    if (m_recorder) {
        try {
            co_await m_recorder->dispose();
        } catch (...) {
        }
    }
}
