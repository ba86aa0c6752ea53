/*
 * Records voice notes, stores them and turns them or a picked file into text, with m_phase letting
 * one operation run at a time. Operations start from Idle, check the phase again after waits that
 * came before they claimed it, and go back to Idle when done. Letting go of the button leads from
 * release() through saveCapture() and, when the setting asks for it, on to transcribeQueued().
 * cancel() mostly raises flags that the waiting coroutine reads when it resumes. Each coroutine
 * holds a RunningStep, which lets disposeLater() put off deletion until they have finished.
 */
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
// release() passes this as the preparing status when the model is not ready yet, so the longer
// wait is explained.
const QString kFirstDownload = u"Модель бірінші рет құрылғыға жүктелуде — бұған сәл уақыт кетеді…"_s;

// Rethrows the stored exception to sort it by type. Runtime exceptions are always shown with their
// own text. State errors are shown only when stateErrorsToo is set, as begin() does so that
// kNotesUnavailable reaches the user; everything else gets the general sentence in otherwise.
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

// The clock is dereferenced here, so it must not be null. Without a formatter the transcript
// finalizer is used, so m_formatter can be called without a check.
AiVoiceInputController::AiVoiceInputController(Parts parts, QObject *parent)
    : QObject(parent)
    , m_clock(*parts.clock)
    , m_model(std::move(parts.models), std::move(parts.recogniser))
    , m_makeCapture(std::move(parts.makeCapture))
    , m_formatter(parts.formatter ? std::move(parts.formatter) : &AiTranscriptFinalizer::format)
    , m_session(std::move(parts.makeStore))
{
}

// The lambda runs at once to fill Parts before delegating. The store and capture factories keep a
// reference to the clock and run later, so the clock must outlive this controller.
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
                parts.recogniser = AiVoiceRecogniser::closed();
            parts.makeStore = [&clock] { return createVoiceNoteStore(clock); };
            parts.makeCapture
                = [&clock]() -> std::unique_ptr<AiVoiceCapture> { return DeviceAiVoiceCapture::createDefault(clock); };
            return parts;
        }(),
        parent)
{
}

// The timer callbacks capture a plain this, so both timers have to stop before the object goes.
AiVoiceInputController::~AiVoiceInputController()
{
    m_ticker.cancel();
    m_limitTimer.cancel();
}

// Counted afresh on each call, so the number cannot drift from the session's list.
int AiVoiceInputController::pendingNoteCount() const
{
    return int(std::count_if(
        m_session.notes().begin(), m_session.notes().end(), [](const AiVoiceNote &note) { return !note.transcribed; }));
}

// Silent after dispose(), which lets coroutines still finishing call it without a check of their
// own.
void AiVoiceInputController::notifyChanged()
{
    if (!m_disposed)
        emit changed();
}

// The recorder is made on first use. Disposal looks at m_recorder directly instead, so that it
// does not create a recorder merely to dispose of it.
AiVoiceCapture &AiVoiceInputController::recorder()
{
    if (!m_recorder)
        m_recorder = m_makeCapture();
    return *m_recorder;
}

// ---- loading ----

QCoro::Task<> AiVoiceInputController::initializeNotes()
{
    // The first caller creates the gate and starts the load; later callers wait at the same gate,
    // so the notes are loaded once. The gate must exist before loadNotes() runs, because that
    // coroutine starts at once and reads it. Dropping the task does not stop the load.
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
    const RunningStep step(m_steps);
    const std::shared_ptr<CompletionGate> gate = m_notesLoad;
    try {
        co_await m_session.load();
        notifyChanged();
    } catch (...) {
        // A failure is kept rather than thrown, and the gate opens either way, so waiters are not
        // left hanging. The load is not tried again: begin(), enqueueFile() and the two settings
        // methods keep refusing while m_loadError is set.
        m_loadError = std::current_exception();
    }
    gate->open();
}

// ---- lifecycle ----

void AiVoiceInputController::observeLifecycle(WindowLifecycleWatcher *watcher)
{
    // A null watcher still counts as observing, so a later call with a real one does nothing.
    if (m_observingLifecycle || m_disposed)
        return;
    m_observingLifecycle = true;
    if (watcher)
        m_lifecycle = connect(
            watcher, &WindowLifecycleWatcher::stateChanged, this, &AiVoiceInputController::didChangeAppLifecycleState);
}

void AiVoiceInputController::didChangeAppLifecycleState(AppLifecycleState state)
{
    // A model download goes on while the app is in the background, so nothing is cancelled then.
    if (m_disposed || state == AppLifecycleState::Resumed || m_model.models().downloading())
        return;
    // Merely losing focus does not end a recording, and a save is left to finish so that the note
    // is not lost.
    if (state == AppLifecycleState::Inactive || m_phase == AiVoicePhase::Saving)
        return;
    // Preparing has two meanings, told apart by m_transcriptionWork: preparing a transcription
    // carries on in the background, while a microphone still starting is cancelled. A
    // transcription already running is cancelled too.
    if (m_phase == AiVoicePhase::Preparing && m_transcriptionWork)
        return;
    QCoro::Task<> stop = cancel();
    Q_UNUSED(stop);
}

// ---- recording ----

QCoro::Task<> AiVoiceInputController::begin()
{
    // Starts a recording for as long as the button is held. m_holding is set here and read after
    // each wait: if release() clears it while the recording path is being fetched, the recorder is
    // not started and the phase goes back to Idle.
    const RunningStep step(m_steps);
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        co_return;
    m_transcriptionWork = false;
    m_holding = true;
    m_stopRequested = false;
    m_cancelArmed = false;
    m_errorMessage.reset();
    m_modelInstallFailed = false;
    m_meter.reset();
    m_partialText.clear();
    m_statusText = u"Микрофон қосылуда…"_s;
    m_progress.reset();
    m_phase = AiVoicePhase::Preparing;
    notifyChanged();

    // Tells the clean-up at the end whether recording really began. If it is still false there,
    // for whatever reason, the model is released and the phase returns to Idle.
    bool started = false;
    std::exception_ptr failure;
    if (!m_disposed && m_holding) {
        try {
            co_await initializeNotes();
            if (m_loadError)
                throw AiSecretaryStateError(kNotesUnavailable);
            if (!m_disposed && m_holding) {
                const QString path = co_await m_session.store().recordingPath();
                if (!m_disposed && m_holding) {
                    // The recorder may still report a level after the controller is gone, hence
                    // the weak pointer.
                    QPointer<AiVoiceInputController> self = this;
                    // Named: g++ 12 destroys a temporary of an awaited expression twice, its weak reference too.
                    QCoro::Task<> starting = recorder().start(path, [self](double rms, double seconds) {
                        if (self)
                            self->onLevel(rms, seconds);
                    });
                    co_await std::move(starting);
                    // The button was let go while the device was starting. The recorder is already
                    // running by now, so it has to be cancelled explicitly.
                    if (m_disposed || !m_holding) {
                        try {
                            co_await recorder().cancel();
                        } catch (...) {
                        }
                    } else {
                        started = true;
                        m_phase = AiVoicePhase::Recording;
                        m_meter.startStopwatch();
                        // The ticker only refreshes the meter and the page. The limit timer ends
                        // the recording through release(), so a recording that reaches the limit
                        // is saved just as if the button had been let go.
                        m_ticker = m_clock.periodic(std::chrono::milliseconds(100), [this] { onTick(); });
                        m_limitTimer = m_clock.singleShot(kMaxRecording, [this] {
                            m_meter.reachLimit();
                            QCoro::Task<> end = release();
                            Q_UNUSED(end);
                        });
                        notifyChanged();
                    }
                }
            }
        } catch (...) {
            // A catch block cannot contain co_await, so the exception is kept and the recorder is
            // cancelled further down.
            failure = std::current_exception();
        }
    }
    if (failure) {
        // If the user has already let go or cancelled, a failed start is of no interest and shows
        // no message.
        if (!m_stopRequested && !m_disposed)
            m_errorMessage = firstMessage(
                failure, u"Дауыс енгізуді бастау сәтсіз. Микрофон рұқсаты мен тану моделін тексеріңіз."_s, true);
        try {
            co_await recorder().cancel();
        } catch (...) {
        }
    }
    if (!started) {
        co_await m_model.release();
        m_phase = AiVoicePhase::Idle;
        notifyChanged();
    }
}

void AiVoiceInputController::onLevel(double rms, double seconds)
{
    // Levels arriving after the phase has moved on are dropped, so they cannot disturb the meter
    // that saveCapture() reads.
    if (m_disposed || m_phase != AiVoicePhase::Recording)
        return;
    m_meter.takeLevel(rms, seconds);
    // A second limit, on the recorder's own count of seconds. release() leaves the Recording phase
    // before its first wait, so if 180.0 ends the recording, a report of 180.1 is dropped by the
    // check above. The same holds if the limit timer fires as well.
    if (seconds >= 180) {
        QCoro::Task<> end = release();
        Q_UNUSED(end);
    }
}

void AiVoiceInputController::onTick()
{
    m_meter.tick();
    notifyChanged();
}

void AiVoiceInputController::stopTimers()
{
    m_ticker.cancel();
    m_limitTimer.cancel();
    m_meter.stopStopwatch();
}

// Ends the hold: the recording is saved, or discarded if cancellation is armed, and transcribed
// straight away when the setting is Now. While begin() is still preparing, it only leaves the wish
// in the flags, and begin() does the clean-up itself.
QCoro::Task<> AiVoiceInputController::release()
{
    const RunningStep step(m_steps);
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
    // Stopped before the save, because saveCapture() reads the meter's elapsed time only after
    // waiting for the recorder.
    stopTimers();
    // cancel() waits at this gate while a save runs. The comparison before the reset keeps a newer
    // operation's gate from being cleared, and the gate opens even after a failed save, which
    // saveCapture() reports as no note.
    const auto gate = std::make_shared<CompletionGate>();
    m_pendingSave = gate;
    const std::optional<AiVoiceNote> note = co_await saveCapture();
    if (m_pendingSave == gate)
        m_pendingSave.reset();
    gate->open();
    // With any other setting the note simply stays in the queue, still not transcribed.
    if (!note || m_disposed || m_session.transcribeBehavior() != AiVoiceTranscribeBehavior::Now)
        co_return;
    // A failing question counts as not ready: the download message is shown and transcribeQueued()
    // still tries.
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
    // Only the new note is passed on; older pending notes stay pending.
    ids << note->id;
    QCoro::Task<> transcribing = transcribeQueued(ids, status);
    co_await std::move(transcribing);
}

void AiVoiceInputController::armCancellation(bool armed)
{
    // Arming only marks the intention; release() acts on it. The page is told only when the value
    // changes.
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
        // Thrown so that a missing file takes the same path as any other failure: one message,
        // back to Idle and an empty result.
        if (!path)
            throw AiSecretaryStateError(u"Дыбыс жазбасы сақталмады."_s);
        // The preview levels are stored with the note and later tell transcribeQueued() that it
        // came from the microphone. The length goes from milliseconds to seconds, so 12500 becomes
        // 12.5.
        const QList<double> preview = m_meter.preview();
        const AiVoiceNote note = co_await m_session.retain(
            *path, u"Дыбыс жазбасы"_s, double(m_meter.elapsed().count()) / 1000, false, preview);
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

// ---- cancelling ----

QCoro::Task<> AiVoiceInputController::cancel()
{
    const RunningStep step(m_steps);
    // A save is not interrupted; the caller waits until it is over. An export also uses the Saving
    // phase but sets no gate, so in that case this returns at once.
    if (m_phase == AiVoicePhase::Saving) {
        if (const std::shared_ptr<CompletionGate> gate = m_pendingSave)
            co_await gate->wait();
        co_return;
    }
    // In Idle the last error stays visible, since there is nothing to cancel that it could belong
    // to.
    if (m_phase != AiVoicePhase::Idle)
        m_errorMessage.reset();
    // Set before any wait, so that a coroutine resuming in the meantime already sees the stop.
    m_holding = false;
    m_stopRequested = true;
    m_cancelArmed = false;
    stopTimers();
    // Only the recogniser is told to stop. The transcription coroutine is still waiting on it and
    // will release the model and set Idle, so this returns with the phase still Cancelling.
    if (m_phase == AiVoicePhase::Transcribing) {
        m_phase = AiVoicePhase::Cancelling;
        notifyChanged();
        try {
            co_await m_model.recogniser().cancelRecording();
        } catch (...) {
        }
        co_return;
    }
    // begin() has already finished by now, so no other coroutine would tidy up: the recorder, the
    // model and the phase are all handled here.
    if (m_phase == AiVoicePhase::Recording) {
        m_phase = AiVoicePhase::Cancelling;
        notifyChanged();
        try {
            co_await recorder().cancel();
        } catch (...) {
        }
        co_await m_model.release();
        m_phase = AiVoicePhase::Idle;
        notifyChanged();
        co_return;
    }
    // Reached in Preparing, where the flags alone make the waiting coroutine back out, and in Idle
    // or Cancelling, where there is nothing more to stop.
    notifyChanged();
}

// ---- the model ----

AiVoiceSpeechModel::Reports AiVoiceInputController::modelReports()
{
    // The model service may report after the controller went: a weak reference.
    QPointer<AiVoiceInputController> self = this;
    return {[this] { return stopped(); }, statusCallback(),
        [self](double fraction) {
            // Late reports from a stopped run are dropped, so they cannot bring its progress back.
            if (!self || self->stopped())
                return;
            self->m_progress = fraction;
            self->notifyChanged();
        },
        [this] { m_progress.reset(); },
        [this](const QString &message) {
            // Kept apart from the message so that a failed installation can be told from other
            // errors. begin(), both transcriptions and clearError() reset the two together.
            m_modelInstallFailed = true;
            m_errorMessage = message;
        },
        [this] {
            m_statusText = u"Дайындалуда…"_s;
            notifyChanged();
        }};
}

QCoro::Task<bool> AiVoiceInputController::isSpeechModelReady()
{
    const RunningStep step(m_steps);
    QCoro::Task<bool> asking = m_model.isReady();
    co_return co_await std::move(asking);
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

AiVoiceRecogniser::ProgressCallback AiVoiceInputController::progressCallback(bool fromFile)
{
    QPointer<AiVoiceInputController> self = this;
    return [self, fromFile](double processed, double total, const QString &partial) {
        if (!self || self->stopped())
            return;
        // A file's run may report no length.
        const bool known = fromFile ? std::isfinite(processed) && std::isfinite(total) && total > 0 : total > 0;
        // 30 of 120 gives 0.25, and 130 of 120 is held at 1. Without a usable total the progress
        // is cleared rather than set to 0. For files the finite check also keeps out NaN, which
        // clamp would let through.
        if (known)
            self->m_progress = std::clamp(processed / total, 0.0, 1.0);
        else
            self->m_progress.reset();
        self->m_partialText = fromFile ? partial.trimmed() : partial;
        self->notifyChanged();
    };
}

// ---- transcription ----

QCoro::Task<> AiVoiceInputController::transcribeQueued(
    std::optional<QStringList> noteIds, std::optional<QString> preparingStatus)
{
    // Transcribes the chosen pending notes together into one text; without ids it takes all
    // pending notes. Ids that are unknown or already transcribed are passed over, and if nothing
    // remains it returns without touching the phase.
    const RunningStep step(m_steps);
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        co_return;
    co_await initializeNotes();
    // Checked again because another operation may have started while the notes were loading.
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        co_return;
    QList<AiVoiceNote> selected;
    for (const AiVoiceNote &note : std::as_const(m_session.notes()))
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
        // Thrown rather than returned, so that the message and the return to Idle go through the
        // common ending.
        if (m_model.recogniser().isDisposed())
            throw AiSecretaryRuntimeException(u"Бұл құрылғыда сөйлеуді тану қолжетімсіз."_s);
        QCoro::Task<bool> preparing = m_model.prepare(modelReports());
        const bool prepared = co_await std::move(preparing);
        if (prepared) {
            m_phase = AiVoicePhase::Transcribing;
            m_statusText = several ? u"Барлық аудио бірге мәтінге айналуда…"_s : u"Аудио мәтінге айналуда…"_s;
            notifyChanged();
            QStringList paths;
            AiSecretarySpeechContext context;
            context.contextPrompt = m_session.contextPrompt();
            for (const AiVoiceNote &note : std::as_const(selected)) {
                paths << note.path;
                // Adds one entry per path, in the same order, so the two lists stay aligned. A
                // microphone note gets its creation time in seconds, for example 1500 ms as 1.5;
                // imported audio and video get an empty entry because their creation time says
                // nothing about when they were spoken.
                if (!note.levels.isEmpty() && !note.fromVideo)
                    context.clipEndSeconds << double(note.createdAt.toMSecsSinceEpoch()) / 1000;
                else
                    context.clipEndSeconds << std::nullopt;
            }
            QCoro::Task<AiSecretaryTranscriptionResult> transcribing
                = m_model.recogniser().transcribeFiles(paths, context, progressCallback(false), statusCallback());
            const AiSecretaryTranscriptionResult result = co_await std::move(transcribing);
            // Checked after each long wait, so a result that arrives after a cancel is thrown away
            // and the notes remain pending.
            if (!stopped()) {
                const QString trimmed = result.text.trimmed();
                // The notes have not been marked yet, so they stay in the queue and can be tried
                // again.
                if (result.isEmpty || trimmed.isEmpty())
                    throw AiSecretaryRuntimeException(u"Аудиоларда сөйлеу дыбысы анықталмады. Жазбалар сақталды."_s);
                m_statusText = u"Мәтін реттелуде…"_s;
                notifyChanged();
                // The local copy keeps the callable alive for as long as the task it starts.
                const std::function<QCoro::Task<QString>(QString)> formatter = m_formatter;
                const QString formatted = co_await formatter(trimmed);
                if (!stopped()) {
                    AiVoiceBatchText batch;
                    batch.id = u"batch-"_s + QString::number(m_clock.nowUtcMicros());
                    for (const AiVoiceNote &note : std::as_const(selected))
                        if (!batch.notes.contains(note.id))
                            batch.notes << note.id;
                    // The batch keeps the unformatted text beside the formatted one, falling back
                    // to the recognised text when no raw version came.
                    batch.raw = result.rawText ? result.rawText->trimmed() : trimmed;
                    batch.text = formatted;
                    batch.createdAt = m_clock.nowUtc();
                    // The marks and the new text are prepared on copies and handed over in one
                    // call. If that fails, m_lastTranscript and its revision stay as they were.
                    QList<AiVoiceNote> notes = m_session.notes();
                    for (AiVoiceNote &note : notes)
                        if (batch.notes.contains(note.id) && !note.transcribed)
                            note = note.asTranscribed();
                    QList<AiVoiceBatchText> batches = m_session.batches();
                    batches << batch;
                    co_await m_session.replace(notes, batches);
                    m_lastTranscript = formatted;
                    // The revision grows even when the text is the same as before, so a listener
                    // can still notice a new result.
                    ++m_transcriptRevision;
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A run the user stopped ends without an error message, even if stopping made the recogniser
    // throw.
    if (failure && !stopped())
        m_errorMessage
            = firstMessage(failure, u"Аудиоларды мәтінге айналдыру сәтсіз. Жазбалар сақталды, қайта көріңіз."_s, false);
    // Released before Idle is set, so the next operation cannot start while this one still holds
    // the model.
    co_await m_model.release();
    m_phase = AiVoicePhase::Idle;
    m_partialText.clear();
    m_progress.reset();
    notifyChanged();
}

QCoro::Task<> AiVoiceInputController::transcribeFile(QString path)
{
    // Transcribes a file straight into m_lastTranscript without making a note or a batch, so after
    // a failure the caller has to pass the path again.
    const RunningStep step(m_steps);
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
    if (m_model.recogniser().isDisposed()) {
        m_errorMessage = u"Бұл құрылғыда файлдан мәтін алу әзірге қолжетімсіз."_s;
    } else {
        try {
            QCoro::Task<bool> preparing = m_model.select(modelReports());
            const bool prepared = co_await std::move(preparing);
            if (prepared) {
                if (!stopped()) {
                    m_phase = AiVoicePhase::Transcribing;
                    m_statusText = u"Файлдағы дыбыс мәтінге айналуда…"_s;
                    notifyChanged();
                    QCoro::Task<AiSecretaryTranscriptionResult> transcribing
                        = m_model.recogniser().transcribeFile(path, progressCallback(true), statusCallback());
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
    co_await m_model.release();
    m_phase = AiVoicePhase::Idle;
    m_partialText.clear();
    m_progress.reset();
    // Published after Idle and together with the notification, so a listener reacting to the new
    // text finds the controller free. Checked again because releasing the model was one more wait
    // in which a stop could come.
    if (formatted && !stopped()) {
        m_lastTranscript = *formatted;
        ++m_transcriptRevision;
    }
    notifyChanged();
}

// ---- notes ----

QCoro::Task<> AiVoiceInputController::enqueueFile(QString path, bool fromVideo, QString name, double seconds)
{
    // Stores a file as a pending note. Unlike most operations here it throws when busy or failing
    // instead of returning quietly, so the caller must handle the error.
    const RunningStep step(m_steps);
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
        // The empty level list marks the note as not recorded here, which transcribeQueued()
        // relies on.
        co_await m_session.retain(path, name, seconds, fromVideo, {});
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_pendingSave == gate)
        m_pendingSave.reset();
    gate->open();
    m_phase = AiVoicePhase::Idle;
    notifyChanged();
    // Rethrown only after the gate is open and the phase is Idle, so a failed save does not block
    // later operations.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> AiVoiceInputController::exportNotes(QStringList noteIds, ExportAction action)
{
    const RunningStep step(m_steps);
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        co_return false;
    co_await initializeNotes();
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        co_return false;
    QList<AiVoiceNote> chosen;
    // An empty list or a repeated id is refused: for a, b, a the set holds 2 ids and the list 3.
    // An unknown id also makes the whole request invalid, so nothing is exported in part.
    bool valid = !noteIds.isEmpty() && QSet<QString>(noteIds.begin(), noteIds.end()).size() == noteIds.size();
    for (const QString &id : std::as_const(noteIds)) {
        if (!valid)
            break;
        const auto found = std::find_if(
            m_session.notes().begin(), m_session.notes().end(), [&](const AiVoiceNote &note) { return note.id == id; });
        if (found == m_session.notes().end())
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
        // The action gets copies in the order of the ids and runs in the Saving phase, so no other
        // operation can change the notes meanwhile.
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
    const RunningStep step(m_steps);
    if (m_disposed || m_phase != AiVoicePhase::Idle)
        co_return;
    const auto found = std::find_if(
        m_session.notes().begin(), m_session.notes().end(), [&](const AiVoiceNote &note) { return note.id == noteId; });
    if (found == m_session.notes().end())
        co_return;
    // Copied because the iterator points into the session's list, which the removal changes.
    const AiVoiceNote removed = *found;
    m_phase = AiVoicePhase::Saving;
    notifyChanged();
    const auto gate = std::make_shared<CompletionGate>();
    m_pendingSave = gate;
    try {
        co_await m_session.remove(removed);
    } catch (...) {
        m_errorMessage = u"Жазбаны өшіру сәтсіз. Қайта көріңіз."_s;
    }
    if (m_pendingSave == gate)
        m_pendingSave.reset();
    gate->open();
    m_phase = AiVoicePhase::Idle;
    notifyChanged();
}

QCoro::Task<bool> AiVoiceInputController::setTranscribeBehavior(AiVoiceTranscribeBehavior behavior)
{
    // Returns false when refused or when saving fails, and true without writing anything if the
    // value is already set.
    const RunningStep step(m_steps);
    if (m_disposed)
        co_return false;
    co_await initializeNotes();
    if (m_disposed || m_phase != AiVoicePhase::Idle || m_loadError)
        co_return false;
    if (behavior == m_session.transcribeBehavior())
        co_return true;
    m_phase = AiVoicePhase::Saving;
    m_errorMessage.reset();
    notifyChanged();
    const auto gate = std::make_shared<CompletionGate>();
    m_pendingSave = gate;
    bool saved = false;
    try {
        co_await m_session.setTranscribeBehavior(behavior);
        saved = true;
    } catch (...) {
        m_errorMessage = u"Баптауды сақтау сәтсіз."_s;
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
    const RunningStep step(m_steps);
    if (m_disposed)
        co_return false;
    co_await initializeNotes();
    if (m_disposed || m_phase != AiVoicePhase::Idle || m_loadError)
        co_return false;
    const QString trimmed = text.trimmed();
    // Measured after trimming, so outer spaces do not count towards the limit. A text that is too
    // long is refused without an error message; the caller has only the result to go by.
    if (trimmed.size() > kMaxContextLength)
        co_return false;
    m_phase = AiVoicePhase::Saving;
    m_errorMessage.reset();
    notifyChanged();
    const auto gate = std::make_shared<CompletionGate>();
    m_pendingSave = gate;
    bool saved = false;
    try {
        co_await m_session.setContextPrompt(trimmed);
        saved = true;
    } catch (...) {
        m_errorMessage = u"Тану контекстін сақтау сәтсіз."_s;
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
    // Set first, so that notifications stop and waiting coroutines see it when they resume.
    m_disposed = true;
    if (m_observingLifecycle)
        disconnect(m_lifecycle);
    // Runs up to its first wait before the recogniser is disposed of, so a running transcription
    // is asked to cancel while the recogniser can still take the request.
    QCoro::Task<> disposal = runDisposal();
    Q_UNUSED(disposal);
    m_model.recogniser().dispose();
}

void AiVoiceInputController::disposeLater()
{
    dispose();
    // Coroutines use this after their waits, so the object may be deleted only when the last
    // running step has ended.
    m_steps.deleteWhenDone();
}

QCoro::Task<> AiVoiceInputController::runDisposal()
{
    const RunningStep step(m_steps);
    try {
        // Waits for a running save first, so the recorder is not disposed of while its recording
        // is still being stored.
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
