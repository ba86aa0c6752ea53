#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// When a new voice note is transcribed: the user is asked, it is done at once, or it waits for a later batch.
enum class AiVoiceTranscribeBehavior { Ask, Now, Later };

// One kept recording or attached audio file.
struct AiVoiceNote {
    QString id;
    QString path; // absolute, inside the notes folder
    QString name;
    QDateTime createdAt;
    double seconds = 0;
    bool fromVideo = false;
    bool transcribed = false;
    QList<double> levels; // 0..1, the level preview

    AiVoiceNote asTranscribed() const;
    friend bool operator==(const AiVoiceNote &, const AiVoiceNote &) = default;
};

// One transcript of one or more notes.
struct AiVoiceBatchText {
    QString id;
    QStringList notes; // note ids, in the order they were transcribed
    QString raw;
    QString text;
    QDateTime createdAt;
    friend bool operator==(const AiVoiceBatchText &, const AiVoiceBatchText &) = default;
};

// What the session file holds.
struct AiVoiceSession {
    QList<AiVoiceNote> notes;
    QList<AiVoiceBatchText> batches;
    QString contextPrompt;
    AiVoiceTranscribeBehavior transcribeBehavior = AiVoiceTranscribeBehavior::Ask;
    friend bool operator==(const AiVoiceSession &, const AiVoiceSession &) = default;
};
