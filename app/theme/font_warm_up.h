#pragma once

#include <qcoro/qcorotask.h>

class AssetBundle;

// Registers the shipped fonts and resolves the first screen's fonts on a worker thread. Reading the system's font
// list is the dearest part of drawing the first text; started early, it overlaps the rest of start-up instead of
// holding up the first frame. Whoever is about to lay out text first waits for it.
class FontWarmUp {
public:
    FontWarmUp() = delete;

    // Starts the work once per process; later calls do nothing.
    static void start(const AssetBundle &bundle);
    // Blocks until the work has ended; returns at once when it was never started.
    static void wait();
    // Completes when the work has ended, the event loop turning meanwhile; at once when it was never started.
    static QCoro::Task<> ready();
};
