#pragma once

class QWidget;

// The AI secretary for the gallery, over a recogniser, a model service and a store that answer on the spot: no
// host, no microphone, no network.
namespace gallerySecretary {

enum class SecretaryLook {
    Idle, // ready to record, a saved text open
    Recording, // a dictation 1:23 in
    Processing, // a file being transcribed, with its partial text
    LoadFailed, // the saved texts could not be read
};

// page: the picture's page, so that the screen finds its settings before it lays out.
QWidget *screen(SecretaryLook look, QWidget *page);
// The history sheet's content, empty or with three saved texts.
QWidget *history(bool filled, QWidget *page);
QWidget *discardDialog(QWidget *page);
QWidget *entryCard();

} // namespace gallerySecretary
