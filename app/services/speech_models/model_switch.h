#pragma once

#include <memory>
#include <qcoro/qcorotask.h>

class CompletionGate;

// The activation or rollback of a speech model owner's model that runs now, if any: one at a time, and leases,
// checks and restores wait for its end, so a model never changes under them. UI thread only.
class ModelSwitch {
public:
    bool isRunning() const { return m_running != nullptr; }
    // Marks a switch as running; only when none runs.
    void begin();
    // Ends the running switch and lets its waiters go on.
    void end();
    // Completes once no switch runs, also when a new one began while it waited.
    QCoro::Task<> waitForEnd();

private:
    std::shared_ptr<CompletionGate> m_running;
};
