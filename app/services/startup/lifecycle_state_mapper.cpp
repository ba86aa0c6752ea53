/*
 * Folds three desktop inputs into one lifecycle state. Each setter stores its input and calls
 * update, which recomputes the state from all three and tells the listener only when it differs.
 */
#include "app/services/startup/lifecycle_state_mapper.h"

LifecycleStateMapper::LifecycleStateMapper(Listener listener)
    : LifecycleStateMapper(std::move(listener), Inputs {})
{
}

LifecycleStateMapper::LifecycleStateMapper(Listener listener, Inputs initial)
    : m_listener(std::move(listener))
    , m_inputs(initial)
    , m_state(stateFor(initial))
{
}

AppLifecycleState LifecycleStateMapper::stateFor(const Inputs &inputs)
{
    // The first match wins: a locked session gives Paused even with the window hidden, and a
    // minimised window gives Hidden even with the application active.
    if (inputs.sessionLocked || inputs.application == Qt::ApplicationSuspended)
        return AppLifecycleState::Paused;
    if (!inputs.windowShown || inputs.application == Qt::ApplicationHidden)
        return AppLifecycleState::Hidden;
    if (inputs.application == Qt::ApplicationActive)
        return AppLifecycleState::Resumed;
    return AppLifecycleState::Inactive; // shown, but another application has the focus
}

void LifecycleStateMapper::setApplicationState(Qt::ApplicationState state)
{
    m_inputs.application = state;
    update();
}

void LifecycleStateMapper::setWindowShown(bool shown)
{
    m_inputs.windowShown = shown;
    update();
}

void LifecycleStateMapper::setSessionLocked(bool locked)
{
    m_inputs.sessionLocked = locked;
    update();
}

void LifecycleStateMapper::update()
{
    const AppLifecycleState next = stateFor(m_inputs);
    if (next == m_state)
        return;
    // Stored before the call, so a listener that reads state() sees the new value.
    m_state = next;
    if (m_listener)
        m_listener(next);
}
