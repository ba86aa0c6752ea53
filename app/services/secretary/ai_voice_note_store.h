#pragma once

#include "app/models/secretary/ai_voice_note.h"
#include "app/utils/errors/user_error.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class Clock;

// A file of the notes folder that could not be made, kept, written or removed; the message is for the user.
class AiVoiceNoteFileError : public UserError {
public:
    AiVoiceNoteFileError(QString message, QString path)
        : UserError(std::move(message))
        , m_path(std::move(path))
    {
    }
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// Where voice notes and their session are kept.
class AiVoiceNoteStore {
public:
    virtual ~AiVoiceNoteStore() = default;

    // A path in the notes folder for a new recording.
    virtual QCoro::Task<QString> recordingPath() = 0;
    // Keeps a finished recording (already in the folder) or copies an attached file in; the session is not saved.
    virtual QCoro::Task<AiVoiceNote> retain(
        QString sourcePath, bool fromVideo, QList<double> levels, QString name, double seconds)
        = 0;
    // The saved session; the empty one when none was saved. Notes whose file has gone are dropped.
    virtual QCoro::Task<AiVoiceSession> load() = 0;
    // Replaces the session file as a whole: a reader sees the old file or the new one, never a part.
    virtual QCoro::Task<> save(AiVoiceSession session) = 0;
    // Deletes a file of the notes folder; a path elsewhere is left alone.
    virtual QCoro::Task<> deleteFile(QString path) = 0;
};

// The notes folder "ai_voice_notes" in the application support folder: one audio file per note and
// "session.json". File work runs on a worker thread.
class LocalAiVoiceNoteStore : public AiVoiceNoteStore {
public:
    // root gives the notes folder, or throws when there is none; it is asked on every operation.
    LocalAiVoiceNoteStore(Clock &clock, std::function<QString()> root);

    QCoro::Task<QString> recordingPath() override;
    QCoro::Task<AiVoiceNote> retain(
        QString sourcePath, bool fromVideo, QList<double> levels, QString name, double seconds) override;
    QCoro::Task<AiVoiceSession> load() override;
    QCoro::Task<> save(AiVoiceSession session) override;
    QCoro::Task<> deleteFile(QString path) override;

    // "ai_voice_notes" in the application support folder; throws AiVoiceNoteFileError when there is none.
    static QString defaultRoot();

private:
    // Microseconds since the epoch, "-", and a process-wide sequence number: unique within one microsecond too.
    QString id() const;

    Clock &m_clock;
    std::function<QString()> m_root;
};

std::unique_ptr<AiVoiceNoteStore> createVoiceNoteStore(Clock &clock);
