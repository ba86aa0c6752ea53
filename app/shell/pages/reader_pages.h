#pragma once

#include "app/controllers/reader/word_viewer_state.h"
#include "app/screens/reader/word_viewer_read_aloud_engines.h"

#include <qcoro/qcorotask.h>

class AppServices;
class Clock;
class WordViewerScreen;

// The book reader, made from the owner: its dependencies over the owner's book, library and user services, the
// process's store, picture downloader and reading-progress services, and the read-aloud engines.
namespace readerPages {

// Opens the process's store first, then hands the editing tools the stored user's rights.
QCoro::Task<WordViewerState::Dependencies> wordViewerDependencies(AppServices &owner, Clock &clock);
// The synthesis channel, and a separate demonstration engine that remembers no voice choice.
WordViewerReadAloudEngines readAloudEngines(Clock &clock);

WordViewerScreen *makeWordViewer(Clock &clock, BookModel book, WordViewerState::Dependencies dependencies);

} // namespace readerPages
