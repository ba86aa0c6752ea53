#pragma once

#include "app/services/startup/lifecycle_maintenance.h"

#include <Qt>
#include <functional>

// Turns what a desktop tells about the application into the lifecycle states the maintenance rules know. A
// desktop reports little more than focus (active or inactive); hidden comes from the window (minimised, hidden or
// fully covered) and paused from a locked session. Only changes of the resulting state are passed on.
class LifecycleStateMapper {
public:
    struct Inputs {
        Qt::ApplicationState application = Qt::ApplicationActive;
        // Visible, not minimised and not fully covered.
        bool windowShown = true;
        bool sessionLocked = false;
    };
    using Listener = std::function<void(AppLifecycleState)>;

    // Starts in the state of `initial` (focused, shown, unlocked when not given) without telling the listener.
    explicit LifecycleStateMapper(Listener listener);
    LifecycleStateMapper(Listener listener, Inputs initial);

    void setApplicationState(Qt::ApplicationState state);
    void setWindowShown(bool shown);
    void setSessionLocked(bool locked);

    AppLifecycleState state() const { return m_state; }
    static AppLifecycleState stateFor(const Inputs &inputs);

private:
    void update();

    Listener m_listener;
    Inputs m_inputs;
    AppLifecycleState m_state;
};
