#pragma once

class AiSecretaryScreen;
class AiVoiceNotesPanel;
class Clock;
class QWidget;

// The AI secretary's pages, made over the program's speech model service: the secretary screen and the voice
// notes panel of the AI tab.
namespace secretaryPages {

// A recogniser client over the host (a closed one without it), the drafts store, Qt's file dialog and the system
// clipboard.
AiSecretaryScreen *makeAiSecretary(Clock &clock);
// The device's voice input controller, its exporter into the gallery (where the host runs) and its audio player.
AiVoiceNotesPanel *makeVoiceNotes(Clock &clock, QWidget *parent);

} // namespace secretaryPages
