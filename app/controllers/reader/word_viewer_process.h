#pragma once

#include "app/controllers/reader/word_viewer_state.h"

#include <qcoro/qcorotask.h>

class Clock;

// The reader's dependencies in the running program: the process's store, book service, library, picture
// downloader, signed-in user and reading-progress services.
QCoro::Task<WordViewerState::Dependencies> processWordViewerDependencies(Clock &clock);
