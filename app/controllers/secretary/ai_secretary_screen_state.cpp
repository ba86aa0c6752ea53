/*
 * Runs a dictation screen: speech or a media file is transcribed with a leased model, the
 * transcript is formatted and appended to the editor, and the text can be rewritten, copied and
 * saved as a draft. The flags for starting, recording, processing and saving keep these flows from
 * overlapping. Flows that wait hold a QPointer to the object and check it afterwards, since the
 * screen may be disposed or destroyed meanwhile. start begins the work, and dispose, which the
 * destructor also runs, ends it.
 */
#include "app/controllers/secretary/ai_secretary_screen_state.h"

#include "app/controllers/secretary/ai_secretary_screen_texts.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/platform/desktop/clipboard.h"
#include "app/platform/files/file_dialogs.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/secretary/ai_transcript_finalizer.h"
#include "app/utils/async/clock.h"
#include "app/utils/speech_models/ai_secretary_presentation.h"

#include <QDebug>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Turned into patterns such as *.wav for the file dialog's filter.
const QStringList kMediaExtensions = {u"wav"_s, u"mp3"_s, u"m4a"_s, u"aac"_s, u"flac"_s, u"ogg"_s, u"opus"_s, u"mp4"_s,
    u"mov"_s, u"mkv"_s, u"webm"_s, u"m4v"_s};

// A free function with its own share of the models and a guarded pointer, so it can finish after
// the screen has gone. The answer itself is dropped: onModelChanged runs after an answer and after
// a logged failure alike.
QCoro::Task<> askModelReady(std::shared_ptr<AiVoiceModels> models, QPointer<AiSecretaryScreenState> state)
{
    try {
        QCoro::Task<bool> asking = models->isModelReady();
        co_await std::move(asking);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Speech model readiness could not be read:" << error.what();
    }
    if (state)
        state->onModelChanged();
}

} // namespace

QString aiSecretarySourceName(AiSecretarySource source)
{
    return source == AiSecretarySource::Speech ? u"_SecretarySource.speech"_s : u"_SecretarySource.media"_s;
}

// The clock must be given, as it is dereferenced here; a missing formatter falls back to
// AiTranscriptFinalizer::format. The gesture starts a recording through toggleRecording, so a hold
// passes the same checks as a tap.
AiSecretaryScreenState::AiSecretaryScreenState(Parts parts, QObject *parent)
    : QObject(parent)
    , m_clock(*parts.clock)
    , m_models(std::move(parts.models))
    , m_makeRuntime(std::move(parts.makeRuntime))
    , m_drafts(std::move(parts.drafts))
    , m_fileDialogs(parts.fileDialogs)
    , m_clipboard(parts.clipboard)
    , m_formatter(parts.formatter ? std::move(parts.formatter) : &AiTranscriptFinalizer::format)
    , m_gesture(
          m_clock, kHoldDelay, [this] { return !m_disposed && !m_recording; },
          [this] { GlobalErrorHandler::startGuarded(toggleRecording()); })
{
}

AiSecretaryScreenState::~AiSecretaryScreenState()
{
    dispose();
}

void AiSecretaryScreenState::start()
{
    // Neither task is awaited, so the client is created without waiting for the drafts or for the
    // model's readiness.
    GlobalErrorHandler::startGuarded(loadDrafts());
    GlobalErrorHandler::startGuarded(askModelReady(m_models, this));
    warmUpRuntimeIfNeeded();
}

void AiSecretaryScreenState::dispose()
{
    if (m_disposed)
        return;
    // Set before the steps below, so that whatever they resume already finds the screen closed. It
    // also turns the destructor's call into a no-op after an explicit dispose.
    m_disposed = true;
    m_gesture.cancel();
    GlobalErrorHandler::startGuarded(releaseLease());
    if (m_runtime)
        m_runtime->dispose();
}

void AiSecretaryScreenState::onModelChanged()
{
    if (m_disposed)
        return;
    warmUpRuntimeIfNeeded();
    update();
}

// Only creates the client, and only once; the warm-up itself happens in stopRecordingFlow. Without
// a factory a closed client is used, which hasRuntime reports as no runtime. After dispose no
// client is made any more.
void AiSecretaryScreenState::warmUpRuntimeIfNeeded()
{
    if (m_runtime || m_disposed)
        return;
    m_runtime = m_makeRuntime ? std::shared_ptr<AiSecretaryScreenRuntime>(m_makeRuntime())
                              : std::shared_ptr<AiSecretaryScreenRuntime>(AiSecretaryScreenRuntime::closed());
}

// Shared, so a flow that keeps the result holds the client alive through its waits, even past the
// end of this object.
std::shared_ptr<AiSecretaryScreenRuntime> AiSecretaryScreenState::runtime()
{
    warmUpRuntimeIfNeeded();
    return m_runtime;
}

bool AiSecretaryScreenState::hasRuntime() const
{
    return m_runtime && !m_runtime->isDisposed();
}

// Leaves m_recording out, unlike importEnabled, because the same button also stops the recording.
bool AiSecretaryScreenState::recordEnabled() const
{
    return hasRuntime() && !m_startingRecording && !m_processing && !m_saving && !m_drafts.loading();
}

bool AiSecretaryScreenState::importEnabled() const
{
    return hasRuntime() && !m_recording && !m_processing && !m_saving && !m_drafts.loading();
}

bool AiSecretaryScreenState::aiEnabled() const
{
    return canRunInference() && hasText() && !m_drafts.loading() && !m_saving && !m_recording && !m_processing;
}

// A draft list that failed to load blocks saving, here and in save() itself.
bool AiSecretaryScreenState::saveEnabled() const
{
    return !m_drafts.loading() && !m_saving && !m_recording && !m_processing && !m_drafts.failed() && hasText()
        && dirty();
}

double AiSecretaryScreenState::levelBarValue() const
{
    // Quiet speech is scaled up: a level of 0.05 fills 0.6 of the bar, and anything from about
    // 0.084 fills it. Silence still shows 0.05.
    return std::clamp(m_recordLevel * 12.0, 0.05, 1.0);
}

QString AiSecretaryScreenState::statusLine() const
{
    // Without a live client the stored status is passed over, and the wording depends on whether a
    // model release is known.
    if (!hasRuntime())
        return m_models && m_models->knowsRelease() ? AiSecretaryTexts::unavailableOnDevice
                                                    : AiSecretaryTexts::unavailableNoModel;
    return m_statusText.value_or(AiSecretaryTexts::ready);
}

QString AiSecretaryScreenState::recordTooltip() const
{
    if (!hasRuntime())
        return AiSecretaryTexts::recordTooltipClosed;
    return m_recording ? AiSecretaryTexts::recordTooltipStop : AiSecretaryTexts::recordTooltipStart;
}

QString AiSecretaryScreenState::formatDuration(double seconds)
{
    // NaN and infinity count as zero, and the range is cut before the cast, because converting a
    // double that doesn't fit an integer is undefined. Minutes don't roll over into hours: 3725.4
    // seconds become 3725 and show as 62:05.
    double rounded = std::isfinite(seconds) ? std::round(seconds) : 0.0;
    const qint64 whole = qint64(std::clamp(rounded, 0.0, 86400.0));
    return u"%1:%2"_s.arg(whole / 60, 2, 10, QChar(u'0')).arg(whole % 60, 2, 10, QChar(u'0'));
}

bool AiSecretaryScreenState::zaze() const
{
    return m_view && m_view->zazeMode();
}

// A caller handling several strings reads the script once and passes it as useZaze, so that all of
// them come out in the same script. Without it the view is asked.
QString AiSecretaryScreenState::normalizeForCurrentScript(const QString &text, std::optional<bool> useZaze) const
{
    return AiSecretaryEditor::inScript(text, useZaze.value_or(zaze()));
}

void AiSecretaryScreenState::syncToZaze(bool zaze)
{
    // The conversion goes one way: switching Zaze off leaves the text as it is.
    if (!zaze || m_disposed)
        return;
    if (m_editor.convertToZaze())
        update();
}

void AiSecretaryScreenState::editTitle(const QString &text)
{
    if (m_disposed)
        return;
    m_editor.editTitle(text, zaze());
    update();
}

void AiSecretaryScreenState::editText(const QString &text)
{
    if (m_disposed)
        return;
    m_editor.editText(text, zaze());
    update();
}

void AiSecretaryScreenState::selectSource(AiSecretarySource source)
{
    if (m_disposed || !sourceChipsEnabled())
        return;
    m_source = source;
    update();
}

// --- Press and hold, or tap ---

void AiSecretaryScreenState::onRecordPointerDown(int pointer)
{
    // A press during a recording isn't given to the gesture, so its release is ignored too and the
    // tap alone stops the recording.
    if (m_disposed || m_recording)
        return;
    if (!hasRuntime() || m_startingRecording || m_processing || m_saving || m_drafts.loading())
        return;
    // An accepted press drops a stop request left over from an earlier start. A second pointer,
    // which the gesture refuses, leaves the request in place.
    if (m_gesture.press(pointer))
        m_stopAfterStart = false;
}

void AiSecretaryScreenState::onRecordPointerUp(int pointer)
{
    if (!m_gesture.release(pointer))
        return;
    // toggleRecording refuses while the start is still waiting, so a hold let go that early leaves
    // a request, which startRecordingFlow carries out once the start is through.
    if (m_startingRecording)
        m_stopAfterStart = true;
    else if (m_recording)
        GlobalErrorHandler::startGuarded(toggleRecording());
}

void AiSecretaryScreenState::onRecordButtonPressed()
{
    if (m_gesture.tap())
        GlobalErrorHandler::startGuarded(toggleRecording());
}

// --- Recording ---

QCoro::Task<> AiSecretaryScreenState::toggleRecording()
{
    if (m_disposed || !hasRuntime() || m_startingRecording || m_processing || m_saving || m_drafts.loading())
        co_return;
    // m_recording picks the direction. The checks above have already ruled out a start, a
    // transcription or a save in progress.
    if (!m_recording) {
        QCoro::Task<> starting = startRecordingFlow();
        co_await std::move(starting);
    } else {
        QCoro::Task<> stopping = stopRecordingFlow();
        co_await std::move(stopping);
    }
}

QCoro::Task<> AiSecretaryScreenState::startRecordingFlow()
{
    QPointer<AiSecretaryScreenState> self = this;
    // Raised before the first wait, so a second toggle during the start is refused.
    m_startingRecording = true;
    update();
    // True before the host has answered, because onLevel drops values while it is false, and
    // mayLeave has to refuse from now on.
    m_recording = true;
    m_recordSeconds = 0;
    m_recordLevel = 0;
    m_partialText.reset();
    m_statusText = AiSecretaryTexts::micStarting;
    update();
    const std::shared_ptr<AiSecretaryScreenRuntime> client = runtime();
    // Kept for later, since co_await isn't allowed in a catch block and the clean-up has to wait
    // for the lease to close.
    std::exception_ptr failure;
    try {
        QCoro::Task<> starting = client->startRecording(
            [self](double rms, double seconds) {
                if (self)
                    self->onLevel(rms, seconds);
            },
            [self](const QString &message) {
                if (self)
                    self->setRuntimeStatus(message);
            });
        co_await std::move(starting);
        if (!self)
            co_return;
        if (shown(self))
            m_statusText = AiSecretaryTexts::recordingTapToStop;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        QCoro::Task<> releasing = releaseLease();
        co_await std::move(releasing);
        if (!self)
            co_return;
        if (shown(self)) {
            // The flag was raised ahead of the start, so a failed start has to take it back.
            m_recording = false;
            m_statusText.reset();
            notifyError(failure);
        }
    }
    if (shown(self)) {
        // Must come before the pending stop below, which toggleRecording would otherwise refuse.
        m_startingRecording = false;
        update();
    }
    // The hold was let go, or the time limit was reached, during the start. After a failed start
    // m_recording is false and the request isn't carried out.
    if (m_stopAfterStart && shown(self) && m_recording) {
        m_stopAfterStart = false;
        QCoro::Task<> stopping = toggleRecording();
        co_await std::move(stopping);
    }
}

QCoro::Task<> AiSecretaryScreenState::stopRecordingFlow()
{
    QPointer<AiSecretaryScreenState> self = this;
    // Both flags change before the first wait: late level values are then dropped and can't ask
    // for another stop, and new recordings and imports are refused.
    m_recording = false;
    m_processing = true;
    m_progress.reset();
    m_partialText.reset();
    m_statusText = AiSecretaryTexts::savingRecording;
    update();
    const std::shared_ptr<AiSecretaryScreenRuntime> client = runtime();
    const auto onStatus = [self](const QString &message) {
        if (self)
            self->setRuntimeStatus(message);
    };
    std::exception_ptr failure;
    try {
        // The recording is ended before a model is sought, because selectInputModel may have to
        // install one first.
        QCoro::Task<> finishing = client->finishRecording();
        co_await std::move(finishing);
        if (!self)
            co_return;
        QCoro::Task<bool> selecting = selectInputModel();
        const bool stillShown = co_await std::move(selecting);
        if (!self)
            co_return;
        // False means the screen went away while the model was being readied, so nothing is
        // transcribed.
        if (stillShown) {
            QCoro::Task<> warming = client->warmUp(onStatus);
            co_await std::move(warming);
            if (!self)
                co_return;
            if (shown(self)) {
                QCoro::Task<AiSecretaryTranscriptionResult> transcribing = client->stopRecordingAndTranscribe(
                    [self](double processed, double total, const QString &partial) {
                        if (self)
                            self->onProgress(processed, total, partial);
                    },
                    onStatus);
                const AiSecretaryTranscriptionResult result = co_await std::move(transcribing);
                if (!self)
                    co_return;
                if (shown(self)) {
                    // Dictation suggests no title, and true keeps the raw transcript if formatting
                    // fails.
                    QCoro::Task<> finishingText = finishTranscription(result.text, std::nullopt, true);
                    co_await std::move(finishingText);
                    if (!self)
                        co_return;
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Any failure above, including one from formatting, discards the recording. A second
        // failure here is only logged, so the user is told about the first.
        try {
            QCoro::Task<> cancelling = client->cancelRecording();
            co_await std::move(cancelling);
        } catch (const std::exception &error) {
            qWarning().noquote() << "Discarding the failed recording failed too:" << error.what();
        }
        if (!self)
            co_return;
        if (shown(self))
            notifyError(failure);
    }
    // Reached after success and failure alike. m_processing is still set, so no new recording
    // starts while the lease is closing.
    QCoro::Task<> releasing = releaseLease();
    co_await std::move(releasing);
    if (shown(self))
        resetProcessing();
}

QCoro::Task<> AiSecretaryScreenState::cancelRecording()
{
    // A recording that is still starting can't be cancelled.
    if (m_disposed || !m_recording || m_startingRecording)
        co_return;
    QPointer<AiSecretaryScreenState> self = this;
    const std::shared_ptr<AiSecretaryScreenRuntime> client = runtime();
    std::exception_ptr failure;
    try {
        QCoro::Task<> cancelling = client->cancelRecording();
        co_await std::move(cancelling);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The recording still counts as running after a failed cancel, so it can be stopped or
    // cancelled again.
    if (failure) {
        if (shown(self))
            notifyError(failure);
        co_return;
    }
    QCoro::Task<> releasing = releaseLease();
    co_await std::move(releasing);
    if (!shown(self))
        co_return;
    m_recording = false;
    m_recordSeconds = 0;
    m_recordLevel = 0;
    m_statusText = AiSecretaryTexts::recordingStopped;
    update();
}

void AiSecretaryScreenState::onLevel(double rms, double seconds)
{
    // Values that arrive after the stop would otherwise bring the level and the time back.
    if (m_disposed || !m_recording)
        return;
    m_recordLevel = rms;
    m_recordSeconds = seconds;
    update();
    // The host ends the recording by itself at its limit: stop and transcribe as a tap would.
    if (seconds >= kHostRecordingLimitSeconds && !m_processing) {
        // During the start the stop can only be noted; afterwards it runs at once.
        if (m_startingRecording)
            m_stopAfterStart = true;
        else
            GlobalErrorHandler::startGuarded(toggleRecording());
    }
}

void AiSecretaryScreenState::onProgress(double processed, double total, const QString &partial)
{
    if (m_disposed)
        return;
    // An unknown total gives no value instead of a division by zero. 30 of 120 gives 0.25, and a
    // count beyond the total stays at 1.
    m_progress = total > 0 ? std::optional<double>(std::clamp(processed / total, 0.0, 1.0)) : std::nullopt;
    const QString trimmed = partial.trimmed();
    // A blank partial leaves the last one on show.
    if (!trimmed.isEmpty())
        m_partialText = trimmed;
    update();
}

void AiSecretaryScreenState::setRuntimeStatus(const QString &message)
{
    if (m_disposed)
        return;
    m_statusText = AiSecretaryPresentation::status(message);
    update();
}

// Ends both dictation and import. Clearing m_processing lets the next one begin, so the flows call
// it last, once the lease is back.
void AiSecretaryScreenState::resetProcessing()
{
    m_processing = false;
    m_progress.reset();
    m_partialText.reset();
    m_statusText = AiSecretaryTexts::ready;
    update();
}

// --- Files ---

QCoro::Task<> AiSecretaryScreenState::importMediaFile()
{
    if (m_disposed || !importEnabled())
        co_return;
    QPointer<AiSecretaryScreenState> self = this;
    OpenFileRequest request;
    request.title = AiSecretaryTexts::importFile;
    QStringList patterns;
    for (const QString &extension : kMediaExtensions)
        patterns << u"*."_s + extension;
    request.filters = {FileDialogFilter {u"Аудио немесе видео"_s, patterns}};
    std::optional<QString> picked;
    // Having no dialog service counts as a failed dialog, so the user gets the same message.
    bool pickerFailed = !m_fileDialogs;
    if (m_fileDialogs) {
        try {
            QCoro::Task<std::optional<QString>> picking
                = m_fileDialogs->openFile(m_view ? m_view->dialogContext() : nullptr, request);
            picked = co_await std::move(picking);
        } catch (const std::exception &error) {
            qWarning().noquote() << "The file dialog could not be opened:" << error.what();
            pickerFailed = true;
        }
    }
    if (!self)
        co_return;
    if (pickerFailed) {
        if (shown(self))
            notify(AiSecretaryTexts::pickerFailed);
        co_return;
    }
    // No path ends the import without a message, unlike a failed dialog.
    if (!picked || picked->trimmed().isEmpty() || !shown(self))
        co_return;
    const QString path = *picked;
    // Drops only the last extension: talk.part1.mp3 gives talk.part1. It names the file in the
    // status line and is the suggested title.
    const QString baseName = QFileInfo(path).completeBaseName();
    m_processing = true;
    m_progress.reset();
    m_partialText.reset();
    m_statusText = AiSecretaryTexts::processingFile(baseName);
    update();
    const std::shared_ptr<AiSecretaryScreenRuntime> client = runtime();
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> selecting = selectInputModel();
        const bool stillShown = co_await std::move(selecting);
        if (!self)
            co_return;
        if (stillShown) {
            QCoro::Task<AiSecretaryTranscriptionResult> transcribing = client->transcribeFile(
                path,
                [self](double processed, double total, const QString &partial) {
                    if (self)
                        self->onProgress(processed, total, partial);
                },
                [self](const QString &message) {
                    if (self)
                        self->setRuntimeStatus(message);
                });
            const AiSecretaryTranscriptionResult result = co_await std::move(transcribing);
            if (!self)
                co_return;
            if (shown(self)) {
                // The file's name is offered as the title. False means that a formatting failure
                // adds no raw text and only the error is shown.
                QCoro::Task<> finishing = finishTranscription(result.text, baseName, false);
                co_await std::move(finishing);
                if (!self)
                    co_return;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Reported before the lease is released, so the message doesn't wait for the lease to close.
    if (failure && shown(self))
        notifyError(failure);
    QCoro::Task<> releasing = releaseLease();
    co_await std::move(releasing);
    if (shown(self))
        resetProcessing();
}

// --- Model and transcript ---

QCoro::Task<bool> AiSecretaryScreenState::selectInputModel()
{
    QPointer<AiSecretaryScreenState> self = this;
    // The first callback turns false once this object is disposed or gone, which keeps select from
    // touching m_lease, a member of this object, after a wait. Status messages go through the same
    // guarded pointer, as an installation can outlast the screen.
    return m_lease.select(
        runtime(), [self] { return self && !self->m_disposed; },
        [self](const QString &message) {
            if (self)
                self->setRuntimeStatus(message);
        });
}

QCoro::Task<> AiSecretaryScreenState::releaseLease()
{
    return m_lease.release();
}

QCoro::Task<> AiSecretaryScreenState::finishTranscription(
    QString text, std::optional<QString> suggestedTitle, bool keepRawOnFailure)
{
    if (m_disposed)
        co_return;
    QPointer<AiSecretaryScreenState> self = this;
    m_statusText = AiSecretaryTexts::formatting;
    update();
    // A copy of its own, so the callable and its captures outlive this object while its coroutine
    // is suspended.
    const std::function<QCoro::Task<QString>(QString)> formatter = m_formatter;
    QString formatted;
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> formatting = formatter(text);
        formatted = co_await std::move(formatting);
    } catch (...) {
        failure = std::current_exception();
    }
    // Once the screen has gone, neither the text nor a failure has anywhere to go, and both are
    // dropped.
    if (!shown(self))
        co_return;
    if (failure) {
        // The host has deleted the recording by now: the raw transcript is the only copy left.
        if (keepRawOnFailure)
            appendTranscribedText(text, suggestedTitle, false);
        // The calling flow catches this and shows it. The raw text was added without an
        // announcement, so the user isn't told that all went well.
        std::rethrow_exception(failure);
    }
    appendTranscribedText(formatted, suggestedTitle, true);
}

void AiSecretaryScreenState::appendTranscribedText(
    const QString &text, const std::optional<QString> &suggestedTitle, bool announce)
{
    const bool useZaze = zaze();
    const QString part = normalizeForCurrentScript(text.trimmed(), useZaze);
    // A blank transcript leaves the editor as it was. The notice is skipped when a formatting
    // error is about to be shown instead.
    if (part.isEmpty()) {
        if (announce)
            notify(AiSecretaryTexts::noSpeech);
        return;
    }
    // The existing text is trimmed and converted as well, so the joined text is in one script with
    // a single blank line between the parts.
    const QString current = normalizeForCurrentScript(m_editor.text().trimmed(), useZaze);
    m_editor.setText(current.isEmpty() ? part : current + u"\n\n"_s + part);
    // A suggestion fills only a blank title and never replaces one the user has given. The limit
    // is applied after the conversion here, so it counts the converted characters.
    if (suggestedTitle && !suggestedTitle->trimmed().isEmpty() && m_editor.title().trimmed().isEmpty())
        m_editor.setTitle(normalizeForCurrentScript(suggestedTitle->trimmed(), useZaze).left(kMaxTitleLength));
    update();
    if (announce)
        notify(AiSecretaryTexts::textReady);
}

void AiSecretaryScreenState::notify(const QString &message)
{
    if (m_view && !m_disposed)
        m_view->notify(message);
}

// Expects a captured exception, not null. Rethrowing it is how its type is recovered, and anything
// not derived from std::exception gets the general wording.
void AiSecretaryScreenState::notifyError(const std::exception_ptr &failure)
{
    QString message;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        message = AiSecretaryPresentation::error(error);
    } catch (...) {
        message = AiSecretaryPresentation::error(QString());
    }
    notify(message);
}

// --- Drafts and editing ---

QCoro::Task<> AiSecretaryScreenState::loadDrafts()
{
    if (m_disposed)
        co_return;
    QPointer<AiSecretaryScreenState> self = this;
    // The first callback tells the loader whether the screen is still there; the second redraws
    // it.
    QCoro::Task<> loading = m_drafts.load([self] { return self && self->isShown(); }, [this] { update(); });
    co_await std::move(loading);
}

void AiSecretaryScreenState::rewriteText()
{
    if (m_disposed || !canRunInference() || !hasText())
        return;
    // Runs without a wait, so no guarded pointer is needed. The result replaces the whole text,
    // and the saved baseline stays, so the change counts as unsaved.
    const QString result = normalizeForCurrentScript(AiSecretaryR4Runtime::defaultCleanupTranscript(m_editor.text()));
    if (result.isEmpty())
        return;
    m_editor.setText(result);
    update();
    notify(AiSecretaryTexts::rewritten);
}

void AiSecretaryScreenState::summarizeText()
{
    if (m_disposed || !canRunInference() || !hasText())
        return;
    const QString result = normalizeForCurrentScript(AiSecretaryR4Runtime::defaultSummarizeTranscript(m_editor.text()));
    // An empty summary would wipe the text, so the editor keeps what it has.
    if (result.isEmpty())
        return;
    m_editor.setText(result);
    update();
    notify(AiSecretaryTexts::summarized);
}

QCoro::Task<> AiSecretaryScreenState::save()
{
    if (m_disposed || m_saving || m_drafts.loading() || m_drafts.failed() || !hasText())
        co_return;
    QPointer<AiSecretaryScreenState> self = this;
    // Read once, so the title and the text are saved in the same script even if the user switches
    // during the wait.
    const bool useZaze = zaze();
    const QString title = normalizeForCurrentScript(m_editor.title(), useZaze);
    const QString text = normalizeForCurrentScript(m_editor.text(), useZaze);
    // Until this is cleared, a second save, a recording, an import and leaving are refused.
    m_saving = true;
    update();
    QCoro::Task<std::optional<AiSecretaryDraft>> saving = m_drafts.save(m_editor.draftId(), text, title);
    const std::optional<AiSecretaryDraft> saved = co_await std::move(saving);
    if (!shown(self))
        co_return;
    if (saved) {
        // Takes over the returned id, so that a new draft's next save passes it on. The baseline
        // becomes the strings that were sent, which makes the editor clean.
        m_editor.markSaved(saved->id, title, text);
        m_drafts.putFirst(*saved);
        update();
        notify(AiSecretaryTexts::saved);
    } else {
        notify(AiSecretaryTexts::saveFailed);
    }
    m_saving = false;
    update();
}

QCoro::Task<> AiSecretaryScreenState::copy()
{
    if (m_disposed)
        co_return;
    const QString normalized = normalizeForCurrentScript(m_editor.text());
    // The editor takes the converted text too, so it shows what is put on the clipboard.
    if (normalized != m_editor.text()) {
        m_editor.setText(normalized);
        update();
    }
    // Without a clipboard the copy counts as failed.
    if (m_clipboard && m_clipboard->setText(normalized))
        notify(AiSecretaryTexts::copied);
    else
        notify(AiSecretaryTexts::copyFailed);
}

QCoro::Task<> AiSecretaryScreenState::showHistory()
{
    if (m_disposed || !m_view || !historyEnabled())
        co_return;
    QPointer<AiSecretaryScreenState> self = this;
    QCoro::Task<std::optional<AiSecretaryDraft>> picking = m_view->pickDraft(m_drafts.drafts());
    const std::optional<AiSecretaryDraft> picked = co_await std::move(picking);
    // Without a choice it ends here, before anything is asked about unsaved text.
    if (!picked || !shown(self))
        co_return;
    QCoro::Task<bool> asking = confirmDiscard();
    const bool discard = co_await std::move(asking);
    // The editor is replaced only after consent, and only if the screen outlived the second dialog
    // as well.
    if (discard && shown(self))
        openDraft(*picked);
}

// Replaces the contents without asking, so showHistory and newDraft call confirmDiscard first. No
// draft means an empty editor without an id, which is how a new one begins.
void AiSecretaryScreenState::openDraft(const std::optional<AiSecretaryDraft> &draft)
{
    if (m_disposed)
        return;
    const bool useZaze = zaze();
    m_editor.open(draft, useZaze);
    update();
}

QCoro::Task<> AiSecretaryScreenState::newDraft()
{
    if (m_disposed)
        co_return;
    QPointer<AiSecretaryScreenState> self = this;
    QCoro::Task<bool> asking = confirmDiscard();
    const bool discard = co_await std::move(asking);
    if (discard && shown(self))
        openDraft(std::nullopt);
}

// --- Leaving ---

bool AiSecretaryScreenState::mayLeave() const
{
    // Work in progress blocks leaving even when the user has already agreed to discard.
    if (m_saving || m_recording || m_processing)
        return false;
    return !dirty() || m_allowPop;
}

QCoro::Task<> AiSecretaryScreenState::onLeaveRefused()
{
    // Leaving refused because of running work raises no question; only unsaved text does.
    if (m_disposed || m_saving || m_recording || m_processing)
        co_return;
    QCoro::Task<bool> leaving = leaveAfterAsking();
    co_await std::move(leaving);
}

QCoro::Task<bool> AiSecretaryScreenState::leaveAfterAsking()
{
    if (m_disposed)
        co_return false;
    QPointer<AiSecretaryScreenState> self = this;
    QCoro::Task<bool> asking = confirmDiscard();
    const bool discard = co_await std::move(asking);
    if (!discard || !shown(self))
        co_return false;
    // Set before leave() is called, so that mayLeave already agrees although the text still
    // differs from its baseline.
    m_allowPop = true;
    update();
    if (m_view)
        m_view->leave();
    co_return true;
}

QCoro::Task<bool> AiSecretaryScreenState::confirmDiscard()
{
    // With nothing unsaved the answer is yes, without a dialog.
    if (!dirty())
        co_return true;
    // A second request while the dialog is open is answered with no, so dialogs don't stack.
    // Without a view nobody can be asked, and the text is kept.
    if (m_discardDialogOpen || !m_view)
        co_return false;
    QPointer<AiSecretaryScreenState> self = this;
    m_discardDialogOpen = true;
    QCoro::Task<bool> asking = m_view->askDiscard();
    const bool discard = co_await std::move(asking);
    // Checked before the flag is written, as the object may have been destroyed while the dialog
    // was open.
    if (!self)
        co_return false;
    m_discardDialogOpen = false;
    co_return discard;
}
