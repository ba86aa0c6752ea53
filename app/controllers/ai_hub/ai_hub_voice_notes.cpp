/*
 * Carries news from the voice controller into the hub's state. followVoice() connects to its one
 * change signal, and onVoiceInput() compares revision counters with the last seen ones to find out
 * what is new: notes, a saved capture or a transcript. Transcripts go into the current mode's
 * input, while voiceDraftTexts keeps their Cyrillic source so that the script can be switched
 * later. The coroutines can outlive the hub, so they check it again after each wait before
 * touching state.
 */
#include "app/controllers/ai_hub/ai_hub_voice_notes.h"

#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"

using namespace Qt::StringLiterals;

namespace {

// The writable counterpart of chatInput(), but for a given key; an unknown key gives the article
// input.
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

AiHubVoiceNotes::AiHubVoiceNotes(AiHubController &hub)
    : m_hub(hub)
{
}

void AiHubVoiceNotes::stopFollowing()
{
    // Disconnecting also makes the handle test false, so followVoice() can connect again.
    QObject::disconnect(m_listener);
}

void AiHubVoiceNotes::followVoice()
{
    AiVoiceInputController *voice = m_hub.dependencies().voice;
    if (!voice || m_listener)
        return;
    // Taken before connecting, so that older transcripts and captures do not count as new. The
    // notes revision is left alone, so that the existing notes are still picked up.
    m_hub.bookkeeping().seenVoiceTranscriptRevision = voice->transcriptRevision();
    m_hub.bookkeeping().seenVoiceCaptureCount = voice->savedCaptureCount();
    m_listener = QObject::connect(voice, &AiVoiceInputController::changed, &m_hub, [this] { onVoiceInput(); });
    GlobalErrorHandler::startGuarded(voice->initializeNotes());
}

bool AiHubVoiceNotes::voiceIdle() const
{
    const AiVoiceInputController *voice = m_hub.dependencies().voice;
    // With no voice controller the answer is true, which cancelVoice() relies on.
    return !voice || voice->phase() == AiVoicePhase::Idle;
}

void AiHubVoiceNotes::cancelVoice()
{
    AiVoiceInputController *voice = m_hub.dependencies().voice;
    // The order matters: voiceIdle() is true for a null controller, so the phase is read only when
    // one exists.
    if (m_hub.isDisposed() || voiceIdle() || voice->phase() == AiVoicePhase::Cancelling)
        return;
    GlobalErrorHandler::startGuarded(voice->cancel());
}

void AiHubVoiceNotes::onVoiceInput()
{
    AiVoiceInputController *voice = m_hub.dependencies().voice;
    if (m_hub.isDisposed() || !voice)
        return;
    bool rebuilt = false;
    if (voice->notesRevision() != m_hub.state().seenVoiceNotesRevision) {
        QSet<QString> present;
        for (const AiVoiceNote &note : voice->notes())
            present.insert(note.id);
        m_hub.updateState([&](AiHubState &state) {
            state.seenVoiceNotesRevision = voice->notesRevision();
            // Drops selected ids whose notes are gone.
            state.selectedVoiceNoteIds.intersect(present);
        });
        rebuilt = true;
        m_hub.scrollToLatestTurn();
    }
    if (voice->savedCaptureCount() != m_hub.state().seenVoiceCaptureCount) {
        // Recorded before the question starts, so that further signals do not ask about the same
        // capture again.
        m_hub.bookkeeping().seenVoiceCaptureCount = voice->savedCaptureCount();
        if (voice->lastSavedNoteId() && voice->transcribeBehavior() == AiVoiceTranscribeBehavior::Ask
            && !m_hub.state().voicePromptOpen)
            GlobalErrorHandler::startGuarded(promptVoiceTranscription(*voice->lastSavedNoteId()));
    }
    if (voice->transcriptRevision() != m_hub.state().seenVoiceTranscriptRevision) {
        m_hub.bookkeeping().seenVoiceTranscriptRevision = voice->transcriptRevision();
        const QString transcript = voice->lastTranscript();
        if (!transcript.isEmpty()) {
            m_hub.updateState([&](AiHubState &state) {
                const QString key = state.modeKey();
                QString &input = inputOf(state, key);
                // Text already in the input is not overwritten. This return leaves only the
                // lambda; the steps after updateState() still run.
                if (!input.trimmed().isEmpty())
                    return;
                // Keeps the Cyrillic form even when the input shows Zaze; setUseZazeScript() needs
                // it to convert either way.
                state.voiceDraftTexts.insert(key, transcript);
                input = voiceDisplay(transcript);
            });
            rebuilt = true;
            m_hub.scrollToLatestTurn();
        }
    }
    // Needed when neither updateState() above ran, for example when only the phase changed.
    if (!rebuilt)
        m_hub.announceChange();
}

// Holds voicePromptOpen around askAndTranscribe(), so one question runs at a time. The flag stays
// up through the transcription too, not just the question.
QCoro::Task<> AiHubVoiceNotes::promptVoiceTranscription(QString noteId)
{
    AiVoiceInputController *voice = m_hub.dependencies().voice;
    if (m_hub.state().voicePromptOpen || m_hub.isDisposed() || !voice || !m_hub.dependencies().promptTranscription)
        co_return;
    QPointer<AiHubController> self = &m_hub;
    m_hub.bookkeeping().voicePromptOpen = true;
    std::exception_ptr failure;
    try {
        QCoro::Task<> asking = askAndTranscribe(std::move(noteId));
        co_await std::move(asking);
    } catch (...) {
        // The failure is kept until the flag is lowered, then thrown on; otherwise one error would
        // block later questions.
        failure = std::current_exception();
    }
    // The hub may have been destroyed during the wait, and m_hub must not be touched then.
    if (self)
        m_hub.bookkeeping().voicePromptOpen = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> AiHubVoiceNotes::askAndTranscribe(QString noteId)
{
    QPointer<AiHubController> self = &m_hub;
    QPointer<AiVoiceInputController> voice = m_hub.dependencies().voice;
    // Out of the controller's own notification first: it may still be finishing the save.
    QCoro::Task<> turn = m_hub.clock().delay(std::chrono::milliseconds(0));
    co_await std::move(turn);
    if (!self || !voice || m_hub.isDisposed())
        co_return;
    QCoro::Task<bool> checking = voice->isSpeechModelReady();
    const bool ready = co_await std::move(checking);
    // If voice became busy during the check, the question is dropped.
    if (!self || !voice || m_hub.isDisposed() || voice->phase() != AiVoicePhase::Idle)
        co_return;
    QCoro::Task<std::optional<AiVoicePromptAnswer>> asking = m_hub.dependencies().promptTranscription(ready);
    const std::optional<AiVoicePromptAnswer> answer = co_await std::move(asking);
    if (!answer || !self || !voice || m_hub.isDisposed())
        co_return;
    // The choice is stored for both answers: "later" with "don't ask again" saves Later and then
    // ends below without transcribing.
    if (answer->dontAskAgain) {
        const AiVoiceTranscribeBehavior behaviour
            = answer->now ? AiVoiceTranscribeBehavior::Now : AiVoiceTranscribeBehavior::Later;
        QCoro::Task<bool> storing = voice->setTranscribeBehavior(behaviour);
        co_await std::move(storing);
        if (!self || !voice || m_hub.isDisposed())
            co_return;
    }
    if (!answer->now)
        co_return;
    QStringList ids;
    ids << noteId;
    std::optional<QString> preparing;
    if (!ready) {
        m_hub.showNotice(AiHubTexts::firstDownload);
        preparing = AiHubTexts::firstDownloadStatus;
    }
    QCoro::Task<> transcribing = voice->transcribeQueued(ids, preparing);
    co_await std::move(transcribing);
}

QString AiHubVoiceNotes::voiceDisplay(const QString &text) const
{
    return m_hub.state().useZazeScript ? Kz2ZazeService::kz2zaze(text) : text;
}

// Rewrites the drafts that still show voice text. With Cyrillic source X, turning Zaze on puts
// kz2zaze(X) in the input, and turning it off restores X itself, with no conversion back.
void AiHubVoiceNotes::setUseZazeScript(bool on)
{
    if (on == m_hub.state().useZazeScript)
        return;
    m_hub.updateState([&](AiHubState &state) {
        state.useZazeScript = on;
        for (auto entry = state.voiceDraftTexts.begin(); entry != state.voiceDraftTexts.end();) {
            QString &input = inputOf(state, entry.key());
            // Either form of the source counts as unedited.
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

// Adds the transcript on a new line, or replaces a blank input. With Zaze off, "abc  " and "de"
// become "abc\nde"; only trailing space is cut.
void AiHubVoiceNotes::appendVoiceToDraft(const QString &transcript)
{
    m_hub.updateState([&](AiHubState &state) {
        const QString key = state.modeKey();
        QString &input = inputOf(state, key);
        const QString shown = voiceDisplay(transcript);
        QString text = shown;
        if (!input.trimmed().isEmpty()) {
            QString kept = input;
            while (!kept.isEmpty() && kept.back().isSpace())
                kept.chop(1);
            text = kept + u"\n"_s + shown;
        }
        // A mix of typed and voice text has no single Cyrillic source, so its entry goes. It is
        // set again only when the input is the transcript alone.
        state.voiceDraftTexts.remove(key);
        if (text == shown)
            state.voiceDraftTexts.insert(key, transcript);
        input = text;
    });
    m_hub.showNotice(AiHubTexts::voiceAppended);
}

void AiHubVoiceNotes::toggleVoiceSelection(const QString &noteId)
{
    if (!voiceIdle())
        return;
    m_hub.updateState([&](AiHubState &state) {
        state.voiceSelectionMode = true;
        // remove() returns false for an id that was not selected, which is then added. Removing
        // the last id leaves selection mode on.
        if (!state.selectedVoiceNoteIds.remove(noteId))
            state.selectedVoiceNoteIds.insert(noteId);
    });
}

QStringList AiHubVoiceNotes::selectedVoiceNotesInOrder() const
{
    QStringList ids;
    if (!m_hub.dependencies().voice)
        return ids;
    // Walks the notes rather than the selected set, because a QSet has no order.
    for (const AiVoiceNote &note : m_hub.dependencies().voice->notes()) {
        if (m_hub.state().selectedVoiceNoteIds.contains(note.id))
            ids << note.id;
    }
    return ids;
}

void AiHubVoiceNotes::toggleAllVoiceNotes()
{
    AiVoiceInputController *voice = m_hub.dependencies().voice;
    if (!voice)
        return;
    const QList<AiVoiceNote> notes = voice->notes();
    m_hub.updateState([&](AiHubState &state) {
        QSet<QString> every;
        for (const AiVoiceNote &note : notes)
            every.insert(note.id);
        // A partial selection becomes full and a full one is cleared: with 3 notes and 2 selected,
        // the first call selects 3 and the second none.
        state.selectedVoiceNoteIds = state.selectedVoiceNoteIds == every ? QSet<QString>() : every;
    });
}

// Clears the ids with the mode, so the next selection starts empty.
void AiHubVoiceNotes::endVoiceSelection()
{
    m_hub.updateState([](AiHubState &state) {
        state.voiceSelectionMode = false;
        state.selectedVoiceNoteIds.clear();
    });
}
