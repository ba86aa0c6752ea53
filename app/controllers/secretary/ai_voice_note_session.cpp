/*
 * Holds the session in memory and writes it whole through the store on each change. A method
 * builds the new session from the current members, awaits the save, then updates the members and
 * the revision. Writes must not overlap, because each one starts from the lists as they stood
 * before its wait and could undo another's change.
 */
#include "app/controllers/secretary/ai_voice_note_session.h"

#include "app/services/secretary/ai_voice_note_store.h"

AiVoiceNoteSession::AiVoiceNoteSession(std::function<std::unique_ptr<AiVoiceNoteStore>()> makeStore)
    : m_makeStore(std::move(makeStore))
{
}

// Defined here, where the store is a complete type, as the unique_ptr needs for deletion.
AiVoiceNoteSession::~AiVoiceNoteSession() = default;

AiVoiceNoteStore &AiVoiceNoteSession::store()
{
    if (!m_store)
        m_store = m_makeStore();
    return *m_store;
}

AiVoiceSession AiVoiceNoteSession::sessionWith(QList<AiVoiceNote> notes, QList<AiVoiceBatchText> batches) const
{
    return AiVoiceSession {std::move(notes), std::move(batches), m_contextPrompt, m_transcribeBehavior};
}

QCoro::Task<> AiVoiceNoteSession::load()
{
    const AiVoiceSession session = co_await store().load();
    m_contextPrompt = session.contextPrompt;
    m_transcribeBehavior = session.transcribeBehavior;
    // Loaded entries are appended, not assigned, so a second load would list each note and batch
    // twice.
    m_notes.append(session.notes);
    m_batches.append(session.batches);
    ++m_revision;
}

QCoro::Task<AiVoiceNote> AiVoiceNoteSession::retain(
    QString path, QString name, double seconds, bool fromVideo, QList<double> levels)
{
    // The store makes the note first, since the session to be saved must already contain it.
    const AiVoiceNote note = co_await store().retain(path, fromVideo, levels, name, seconds);
    QList<AiVoiceNote> notes = m_notes;
    notes << note;
    co_await store().save(sessionWith(notes, m_batches));
    m_notes.append(note);
    ++m_revision;
    co_return note;
}

QCoro::Task<> AiVoiceNoteSession::replace(QList<AiVoiceNote> notes, QList<AiVoiceBatchText> batches)
{
    // The lists are copied into the save and moved only afterwards, so a throw leaves the members
    // as they were.
    co_await store().save(sessionWith(notes, batches));
    m_notes = std::move(notes);
    m_batches = std::move(batches);
    ++m_revision;
}

QCoro::Task<> AiVoiceNoteSession::remove(AiVoiceNote note)
{
    QList<AiVoiceNote> notes = m_notes;
    notes.removeIf([&](const AiVoiceNote &kept) { return kept.id == note.id; });
    co_await store().save(sessionWith(notes, m_batches));
    m_notes = notes;
    ++m_revision;
    try {
        // Runs only after the session without the note is saved, so a failed save leaves the file
        // alone. An error here is swallowed because the note is already gone from the session.
        co_await store().deleteFile(note.path);
    } catch (...) {
    }
}

QCoro::Task<> AiVoiceNoteSession::setTranscribeBehavior(AiVoiceTranscribeBehavior behavior)
{
    AiVoiceSession session = sessionWith(m_notes, m_batches);
    // Overrides the copy, as sessionWith fills in the old behaviour from the member.
    session.transcribeBehavior = behavior;
    co_await store().save(session);
    m_transcribeBehavior = behavior;
    ++m_revision;
}

QCoro::Task<> AiVoiceNoteSession::setContextPrompt(QString text)
{
    AiVoiceSession session = sessionWith(m_notes, m_batches);
    session.contextPrompt = text;
    co_await store().save(session);
    m_contextPrompt = text;
    ++m_revision;
}
