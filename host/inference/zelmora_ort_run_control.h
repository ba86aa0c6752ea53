#pragma once

#include <mutex>

struct OrtRunOptions;

// The cancellation handle an engine shares with its bridge. The engine's queue attaches the run options of the
// run in progress; any thread may cancel, which stops that run through the runtime's terminate flag. Attach and
// cancel take one lock, so a cancel lands either before a run starts (the run is refused) or inside it.
class ZelmoraORTRunControl {
public:
    ZelmoraORTRunControl() = default;
    ZelmoraORTRunControl(const ZelmoraORTRunControl &) = delete;
    ZelmoraORTRunControl &operator=(const ZelmoraORTRunControl &) = delete;

    void reset();
    void cancel();
    bool isCancelled() const;

    // False, attaching nothing, once cancelled. The run options are not owned: detach before releasing them.
    bool attachRunOptions(OrtRunOptions *runOptions);
    void detachRunOptions();
    // A run is attached, that is, in progress under this handle.
    bool hasActiveRun() const;

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
    OrtRunOptions *m_activeRunOptions = nullptr;
};
