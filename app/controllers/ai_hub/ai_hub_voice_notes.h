#pragma once

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class AiHubController;

// The voice notes inside the hub: follows the voice controller (prunes the selection, asks after a recording,
// puts a new transcript into an empty input), shows transcripts in the chosen script, and the notes' selection.
class AiHubVoiceNotes {
public:
    explicit AiHubVoiceNotes(AiHubController &hub);

    // Starts following the voice controller, once.
    void followVoice();
    void stopFollowing();
    void onVoiceInput();
    QCoro::Task<> promptVoiceTranscription(QString noteId);
    bool voiceIdle() const;
    // A recording or transcription stops.
    void cancelVoice();
    // A Cyrillic text in the script shown.
    QString voiceDisplay(const QString &text) const;
    // Shows a transcript put into an input in the new script, unless the user has edited it.
    void setUseZazeScript(bool on);
    // Adds a transcript to the current input on a new line.
    void appendVoiceToDraft(const QString &transcript);
    // Selection mode on, and the note in or out of the selection; only while the voice is idle.
    void toggleVoiceSelection(const QString &noteId);
    // The selected notes in the controller's order.
    QStringList selectedVoiceNotesInOrder() const;
    // Every note selected, or none when every note already is.
    void toggleAllVoiceNotes();
    // Selection mode off and the selection cleared.
    void endVoiceSelection();

private:
    // The prompt's steps; promptVoiceTranscription keeps the open flag around them.
    QCoro::Task<> askAndTranscribe(QString noteId);

    AiHubController &m_hub;
    QMetaObject::Connection m_listener;
};
