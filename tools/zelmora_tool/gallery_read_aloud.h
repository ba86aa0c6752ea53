#pragma once

#include "app/models/read_aloud/zelmora_tts_playback_phase.h"
#include "app/models/read_aloud/zelmora_tts_reader_state.h"

#include <QString>

class QWidget;

namespace galleryReadAloud {

// A corner of a reading page with the read-aloud orb at the reader's starting place, in one phase of the engine
// (downloadProgress is read while the model downloads). Made inside `page`, so that it draws in the page's look.
QWidget *orb(QWidget *page, ZelmoraTtsPlaybackPhase phase, double downloadProgress, bool dark);

// The bottom of a reading page with the dock at the reader's starting place around a stand-in mini player whose
// title and line are given (in the picture's script).
QWidget *dock(QWidget *page, bool dark, QWidget *title, QWidget *line);

// The reader's read-aloud layer over a reading page: the orb while the state is idle, else the dock with the
// reader's mini player for that state.
QWidget *readerLayer(QWidget *page, const ZelmoraTtsReaderState &state, bool dark, bool zaze);
// The fixture states the reader's dock is drawn in: "download-0005", "download-40", "error-signin", "error-retry",
// "busy", "playing"; anything else is idle.
ZelmoraTtsReaderState readerState(const QString &name);
// The voice picker's sheet with twelve voices, the intonation row and a query typed in.
QWidget *voicePicker(bool dark, bool zaze, const QString &query);
// The sentence-rhythm dialog over an engine that is idle.
QWidget *rhythmDialog(bool zaze);

} // namespace galleryReadAloud
