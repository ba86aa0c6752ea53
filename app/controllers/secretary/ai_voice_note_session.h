#pragma once

#include "app/models/secretary/ai_voice_note.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class AiVoiceNoteStore;

// The voice notes' session as the store keeps it: the notes, the transcribed batches, the transcription context
// and behaviour. Every change is saved first and taken only once saved (a failed save throws and changes
// nothing); each taken change bumps the revision. The store is made on first use.
class AiVoiceNoteSession {
public:
    explicit AiVoiceNoteSession(std::function<std::unique_ptr<AiVoiceNoteStore>()> makeStore);
    ~AiVoiceNoteSession();

    AiVoiceNoteStore &store();

    // Takes the saved session in; throws when it cannot be read.
    QCoro::Task<> load();
    // Keeps a recording or an attached file as a new note.
    QCoro::Task<AiVoiceNote> retain(QString path, QString name, double seconds, bool fromVideo, QList<double> levels);
    QCoro::Task<> replace(QList<AiVoiceNote> notes, QList<AiVoiceBatchText> batches);
    // Drops the note, then deletes its file (a failed delete leaves the file).
    QCoro::Task<> remove(AiVoiceNote note);
    QCoro::Task<> setTranscribeBehavior(AiVoiceTranscribeBehavior behavior);
    QCoro::Task<> setContextPrompt(QString text);

    const QList<AiVoiceNote> &notes() const { return m_notes; }
    const QList<AiVoiceBatchText> &batches() const { return m_batches; }
    const QString &contextPrompt() const { return m_contextPrompt; }
    AiVoiceTranscribeBehavior transcribeBehavior() const { return m_transcribeBehavior; }
    int revision() const { return m_revision; }

private:
    AiVoiceSession sessionWith(QList<AiVoiceNote> notes, QList<AiVoiceBatchText> batches) const;

    std::function<std::unique_ptr<AiVoiceNoteStore>()> m_makeStore;
    std::unique_ptr<AiVoiceNoteStore> m_store;
    QList<AiVoiceNote> m_notes;
    QList<AiVoiceBatchText> m_batches;
    QString m_contextPrompt;
    AiVoiceTranscribeBehavior m_transcribeBehavior = AiVoiceTranscribeBehavior::Ask;
    int m_revision = 0;
};
