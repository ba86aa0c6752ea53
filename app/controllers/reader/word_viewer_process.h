#pragma once

#include "app/controllers/reader/word_viewer_state.h"

#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

class Clock;

// The reader's dependencies in the running program: the process's store, book service, library, picture
// downloader, signed-in user and reading-progress services.
QCoro::Task<WordViewerState::Dependencies> processWordViewerDependencies(Clock &clock);

// A separate read-aloud engine of the running program with a fixed voice and pause between segments, for the
// sentence-rhythm demonstration; it remembers no voice choice.
std::unique_ptr<ReaderReadAloud> processDemoReadAloud(Clock &clock, QString voice, std::chrono::milliseconds pause);
// Makes sure the synthesis channel's client exists before the first start.
void ensureProcessTtsRuntime();
