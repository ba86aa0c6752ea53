#pragma once

class AiVoiceInputController;
class Clock;
class QObject;
class QWidget;

// The voice notes' pieces for the gallery: the hold-to-talk control, the recording overlay, the selection bar and
// the note bubbles, each over a voice input controller driven into the state by a microphone, recogniser and
// model service that answer on the spot or never (nothing is recorded or recognised).
namespace galleryVoiceNotes {

enum class Phase {
    Idle,
    MicrophoneStarting, // pressed, the microphone not open yet
    Recording, // 42 s in, with levels
    Armed, // recording, slid up to discard
    Saving,
    Transcribing, // at 40 %
    Cancelling,
};
QWidget *holdControl(Phase phase);
// The overlay over a chat-sized area; Idle, Saving and Cancelling draw nothing.
QWidget *overlay(Phase phase);

enum class Selection { OneOfThree, All, Busy };
QWidget *selectionBar(Selection selection);

enum class Bubble {
    Levels, // a recording with its 32-value wave
    Placeholder, // an attached file without levels
    FromVideoTranscribed,
    Playing,
    Selected,
};
QWidget *bubble(Bubble bubble);

// The pictures' clock: now is fixed, short waits pass on the next turn.
Clock &clock();

// An idle controller, owned by `owner`, holding two recordings (the first transcribed, its transcript made
// `transcriptAgoMinutes` before the picture's now) and a queued attached file.
AiVoiceInputController *controllerWithNotes(QObject *owner, int transcriptAgoMinutes = 5);

} // namespace galleryVoiceNotes
