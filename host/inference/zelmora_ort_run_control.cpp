/*
 * Keeps a cancelled flag and a pointer to the current run's options under one mutex. A cancel
 * stays in force, refusing later attaches, until reset.
 */
#include "host/inference/zelmora_ort_run_control.h"

#include <onnxruntime_c_api.h>

void ZelmoraORTRunControl::reset()
{
    std::lock_guard lock(m_lock);
    m_cancelled = false;
    // Reset belongs between runs: clearing this pointer during one would put that run out of
    // cancel's reach.
    m_activeRunOptions = nullptr;
}

void ZelmoraORTRunControl::cancel()
{
    std::lock_guard lock(m_lock);
    m_cancelled = true;
    if (m_activeRunOptions) {
        const OrtApi *api = OrtGetApiBase()->GetApi(ORT_API_VERSION);
        // A non-null status means failure and is owned by the caller, so it is released here.
        if (OrtStatus *status = api->RunOptionsSetTerminate(m_activeRunOptions))
            api->ReleaseStatus(status);
    }
}

bool ZelmoraORTRunControl::isCancelled() const
{
    std::lock_guard lock(m_lock);
    return m_cancelled;
}

bool ZelmoraORTRunControl::attachRunOptions(OrtRunOptions *runOptions)
{
    std::lock_guard lock(m_lock);
    if (m_cancelled)
        return false;
    m_activeRunOptions = runOptions;
    return true;
}

void ZelmoraORTRunControl::detachRunOptions()
{
    std::lock_guard lock(m_lock);
    m_activeRunOptions = nullptr;
}

bool ZelmoraORTRunControl::hasActiveRun() const
{
    std::lock_guard lock(m_lock);
    return m_activeRunOptions != nullptr;
}
