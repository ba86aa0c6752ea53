/*
 * Brings voice notes and transcripts into the hub's drafts and manages the selection of notes.
 * onVoiceInput() compares the voice controller's counters with the last values seen in m_state and
 * handles only what changed. A finished capture may lead to the question whether to transcribe it,
 * while a new transcript fills the current mode's blank input. voiceDraftTexts keeps the
 * unconverted transcript per mode, which lets setUseZazeScript() redo a draft in either script for
 * as long as nobody has edited it.
 */
#include "app/controllers/ai_hub/ai_hub_controller.h"

#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"

using namespace Qt::StringLiterals;

namespace {

// Returns a reference into the given state, so assigning to it changes that mode's input. Any key
// other than the three tested means the article input.
QString &inputOf(AiHubState &state, const QString &key)
{
    if (key == u"translate"_s)
        return state.translationInput;
    if (key == u"image"_s)
        return state.imagePrompt;
    if (key == u"script"_s)
        return state.scriptInput;
    return state.articleInput;
}

} // namespace

void AiHubController::onVoiceInput()
{
    AiVoiceInputController *voice = m_deps.voice;
    if (m_disposed || !voice)
        return;
    bool rebuilt = false;
    if (voice->notesRevision() != m_state.seenVoiceNotesRevision) {
        QSet<QString> present;
        for (const AiVoiceNote &note : voice->notes())
            present.insert(note.id);
        // The intersection drops ids of notes that no longer exist from the selection. The
        // revision is stored in the same update, so one change is handled once.
        updateState([&](AiHubState &state) {
            state.seenVoiceNotesRevision = voice->notesRevision();
            state.selectedVoiceNoteIds.intersect(present);
        });
        rebuilt = true;
        emit scrollToLatest();
    }
    if (voice->savedCaptureCount() != m_state.seenVoiceCaptureCount) {
        // The count is stored before the conditions are tested. A capture saved while a prompt is
        // already open counts as seen and gets no question of its own later.
        m_state.seenVoiceCaptureCount = voice->savedCaptureCount();
        if (voice->lastSavedNoteId() && voice->transcribeBehavior() == AiVoiceTranscribeBehavior::Ask
            && !m_state.voicePromptOpen)
            GlobalErrorHandler::startGuarded(promptVoiceTranscription(*voice->lastSavedNoteId()));
    }
    if (voice->transcriptRevision() != m_state.seenVoiceTranscriptRevision) {
        m_state.seenVoiceTranscriptRevision = voice->transcriptRevision();
        const QString transcript = voice->lastTranscript();
        if (!transcript.isEmpty()) {
            updateState([&](AiHubState &state) {
                const QString key = state.modeKey();
                QString &input = inputOf(state, key);
                // Only a blank input is filled; text already typed there is left as it is.
                if (!input.trimmed().isEmpty())
                    return;
                // The raw transcript is remembered while the input gets its display form.
                // setUseZazeScript() compares the input with both forms to tell whether the draft
                // was edited.
                state.voiceDraftTexts.insert(key, transcript);
                input = voiceDisplay(transcript);
            });
            rebuilt = true;
            emit scrollToLatest();
        }
    }
    // When no branch above went through updateState(), listeners are told here, so other changes
    // in the voice controller still reach them.
    if (!rebuilt)
        emit changed();
}

QCoro::Task<> AiHubController::promptVoiceTranscription(QString noteId)
{
    AiVoiceInputController *voice = m_deps.voice;
    if (m_state.voicePromptOpen || m_disposed || !voice || !m_deps.promptTranscription)
        co_return;
    QPointer<AiHubController> self = this;
    // Set before the first suspension, so a notification arriving while the question is open
    // starts no second prompt.
    m_state.voicePromptOpen = true;
    std::exception_ptr failure;
    try {
        QCoro::Task<> asking = askAndTranscribe(std::move(noteId));
        co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reset after success and failure alike, and before the rethrow; a flag left set would stop
    // onVoiceInput() from asking again.
    if (self)
        m_state.voicePromptOpen = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> AiHubController::askAndTranscribe(QString noteId)
{
    // Both objects can go away during any wait below, so both pointers and m_disposed are tested
    // again after each one that has further steps behind it.
    QPointer<AiHubController> self = this;
    QPointer<AiVoiceInputController> voice = m_deps.voice;
    // Out of the controller's own notification first: it may still be finishing the save.
    QCoro::Task<> turn = m_clock.delay(std::chrono::milliseconds(0));
    co_await std::move(turn);
    if (!self || !voice || m_disposed)
        co_return;
    QCoro::Task<bool> checking = voice->isSpeechModelReady();
    const bool ready = co_await std::move(checking);
    // A recording or transcription that began during the model check takes precedence, and the
    // question is dropped.
    if (!self || !voice || m_disposed || voice->phase() != AiVoicePhase::Idle)
        co_return;
    QCoro::Task<std::optional<AiVoicePromptAnswer>> asking = m_deps.promptTranscription(ready);
    const std::optional<AiVoicePromptAnswer> answer = co_await std::move(asking);
    if (!answer || !self || !voice || m_disposed)
        co_return;
    // Either answer can become the lasting behaviour: "now" is stored as Now, otherwise Later.
    // Neither equals Ask, so onVoiceInput() stops prompting.
    if (answer->dontAskAgain) {
        const AiVoiceTranscribeBehavior behaviour
            = answer->now ? AiVoiceTranscribeBehavior::Now : AiVoiceTranscribeBehavior::Later;
        QCoro::Task<bool> storing = voice->setTranscribeBehavior(behaviour);
        co_await std::move(storing);
        if (!self || !voice || m_disposed)
            co_return;
    }
    if (!answer->now)
        co_return;
    QStringList ids;
    ids << noteId;
    std::optional<QString> preparing;
    // Without a ready model the user is told about the first download, and the same condition
    // gives transcribeQueued() a status text.
    if (!ready) {
        showNotice(AiHubTexts::firstDownload);
        preparing = AiHubTexts::firstDownloadStatus;
    }
    QCoro::Task<> transcribing = voice->transcribeQueued(ids, preparing);
    co_await std::move(transcribing);
}

QString AiHubController::voiceDisplay(const QString &text) const
{
    return m_state.useZazeScript ? Kz2ZazeService::kz2zaze(text) : text;
}

void AiHubController::setUseZazeScript(bool on)
{
    if (on == m_state.useZazeScript)
        return;
    updateState([&](AiHubState &state) {
        state.useZazeScript = on;
        // A draft counts as untouched if it equals the stored transcript in either script, and is
        // then rewritten from that transcript rather than converted back. The iterator is advanced
        // by hand because erase() already returns the next entry.
        for (auto entry = state.voiceDraftTexts.begin(); entry != state.voiceDraftTexts.end();) {
            QString &input = inputOf(state, entry.key());
            if (input == entry.value() || input == Kz2ZazeService::kz2zaze(entry.value())) {
                input = on ? Kz2ZazeService::kz2zaze(entry.value()) : entry.value();
                ++entry;
            } else {
                // Edited since: left alone from now on.
                entry = state.voiceDraftTexts.erase(entry);
            }
        }
    });
}

void AiHubController::appendVoiceToDraft(const QString &transcript)
{
    updateState([&](AiHubState &state) {
        const QString key = state.modeKey();
        QString &input = inputOf(state, key);
        const QString shown = voiceDisplay(transcript);
        QString text = shown;
        if (!input.trimmed().isEmpty()) {
            // Trailing whitespace goes before the join: "abc  " and "xyz" become "abc", a line
            // break, then "xyz".
            QString kept = input;
            while (!kept.isEmpty() && kept.back().isSpace())
                kept.chop(1);
            text = kept + u"\n"_s + shown;
        }
        // The entry survives only if the input is the transcript alone. Mixed with typed text, one
        // stored transcript could no longer reproduce the whole input in the other script.
        state.voiceDraftTexts.remove(key);
        if (text == shown)
            state.voiceDraftTexts.insert(key, transcript);
        input = text;
    });
    showNotice(AiHubTexts::voiceAppended);
}

void AiHubController::toggleVoiceSelection(const QString &noteId)
{
    if (!voiceIdle())
        return;
    updateState([&](AiHubState &state) {
        state.voiceSelectionMode = true;
        // QSet::remove() tells whether the id was present, which makes this a toggle. Removing the
        // last id leaves selection mode on.
        if (!state.selectedVoiceNoteIds.remove(noteId))
            state.selectedVoiceNoteIds.insert(noteId);
    });
}

QStringList AiHubController::selectedVoiceNotesInOrder() const
{
    QStringList ids;
    if (!m_deps.voice)
        return ids;
    // The set has no order of its own, so the ids are collected in the order of the voice
    // controller's notes.
    for (const AiVoiceNote &note : m_deps.voice->notes()) {
        if (m_state.selectedVoiceNoteIds.contains(note.id))
            ids << note.id;
    }
    return ids;
}

void AiHubController::toggleAllVoiceNotes()
{
    AiVoiceInputController *voice = m_deps.voice;
    if (!voice)
        return;
    const QList<AiVoiceNote> notes = voice->notes();
    updateState([&](AiHubState &state) {
        QSet<QString> every;
        for (const AiVoiceNote &note : notes)
            every.insert(note.id);
        // A partial selection becomes a full one; only a complete selection is cleared.
        state.selectedVoiceNoteIds = state.selectedVoiceNoteIds == every ? QSet<QString>() : every;
    });
}

void AiHubController::endVoiceSelection()
{
    updateState([](AiHubState &state) {
        state.voiceSelectionMode = false;
        state.selectedVoiceNoteIds.clear();
    });
}
