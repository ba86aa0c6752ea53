#pragma once

class QWidget;

// The profile tab of the gallery, drawn from fixture data without any service.
namespace galleryProfile {

enum class State { Guest, SignedIn, SignedInWithUpdate };

// The profile page in the state, loaded and laid out; a parent with the picture's settings is given before its
// texts are shown.
QWidget *page(State state);
// The liked-articles and saved-items sheets' panels with fixture entries.
QWidget *likedSheet();
QWidget *savedSheet();

enum class ReminderState { NextBook, NoBook, ChosenTime, Busy };
// The reading reminder card over a service with fixture records, settled.
QWidget *readingReminderPanel(ReminderState state);

} // namespace galleryProfile
