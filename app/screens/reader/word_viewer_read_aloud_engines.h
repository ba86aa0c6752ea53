#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class ReaderReadAloud;

// The read-aloud engines the reader page's maker supplies: the synthesis channel made before the first start, and
// the intonation dialog's separate demonstration engine with a fixed voice and pause. Null makes none.
struct WordViewerReadAloudEngines {
    std::function<void()> ensureRuntime;
    std::function<std::unique_ptr<ReaderReadAloud>(QString voice, std::chrono::milliseconds pause)> makeDemoReader;
};
