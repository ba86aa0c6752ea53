#pragma once

#include "app/models/read_aloud/zelmora_tts_playback_phase.h"

#include <QString>

class QWidget;

namespace galleryReadAloud {

// A corner of a reading page with the read-aloud orb at the reader's starting place, in one phase of the engine
// (downloadProgress is read while the model downloads). Made inside `page`, so that it draws in the page's look.
QWidget *orb(QWidget *page, ZelmoraTtsPlaybackPhase phase, double downloadProgress, bool dark);

// The bottom of a reading page with the dock at the reader's starting place around a stand-in mini player whose
// title and line are given (in the picture's script).
QWidget *dock(QWidget *page, bool dark, QWidget *title, QWidget *line);

} // namespace galleryReadAloud
