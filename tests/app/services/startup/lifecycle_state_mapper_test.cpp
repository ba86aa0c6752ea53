/*
 * Checks how focus, window visibility and session lock combine into one lifecycle state. Each case
 * is a list of steps played into a mapper, and the states it tells are compared as a whole, so an
 * extra or repeated one fails the case. The lock outranks a window that isn't shown, and that
 * outranks the focus.
 */
#include "app/services/startup/lifecycle_state_mapper.h"

#include <gtest/gtest.h>

namespace {

using State = AppLifecycleState;

// One thing the desktop tells.
struct Step {
    enum Kind { Focus, Window, Lock } kind;
    // One int holds either kind of value, and the kind decides how it is turned back before the
    // call to the mapper.
    int value; // Qt::ApplicationState for Focus, else 0 or 1
};

constexpr Step focus(Qt::ApplicationState state)
{
    return {Step::Focus, int(state)};
}
constexpr Step window(bool shown)
{
    return {Step::Window, shown ? 1 : 0};
}
constexpr Step lock(bool locked)
{
    return {Step::Lock, locked ? 1 : 0};
}

} // namespace

// Desktops report focus only; the states that stop the updater and start the away time come from the window and
// the session, and the return to the front resumes.
TEST(LifecycleStateMapper, TellsHiddenPausedAndResumedFromWindowSessionAndFocus)
{
    // In the minimised case the window returns before the focus, hence Inactive between Hidden and
    // Resumed. In the locked case the window's return tells nothing, because the lock still holds
    // the state at Paused.
    const struct {
        const char *name;
        std::vector<Step> steps;
        std::vector<State> told;
    } rows[] = {
        {"focus lost and regained", {focus(Qt::ApplicationInactive), focus(Qt::ApplicationActive)},
            {State::Inactive, State::Resumed}},
        {"minimised then restored",
            {focus(Qt::ApplicationInactive), window(false), window(true), focus(Qt::ApplicationActive)},
            {State::Inactive, State::Hidden, State::Inactive, State::Resumed}},
        {"covered while focused", {window(false), window(true)}, {State::Hidden, State::Resumed}},
        {"locked then unlocked", {lock(true), lock(false)}, {State::Paused, State::Resumed}},
        {"locked while minimised stays paused until both end", {window(false), lock(true), window(true), lock(false)},
            {State::Hidden, State::Paused, State::Resumed}},
        {"platform states pass through", {focus(Qt::ApplicationHidden), focus(Qt::ApplicationSuspended)},
            {State::Hidden, State::Paused}},
        {"repeats tell nothing", {focus(Qt::ApplicationActive), window(true), lock(false)}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<State> told;
        // Without initial values the mapper begins as focused, shown and unlocked, which is why
        // the row of repeats expects nothing.
        LifecycleStateMapper mapper([&](State state) { told.push_back(state); });
        for (const Step &step : row.steps) {
            if (step.kind == Step::Focus)
                mapper.setApplicationState(Qt::ApplicationState(step.value));
            else if (step.kind == Step::Window)
                mapper.setWindowShown(step.value != 0);
            else
                mapper.setSessionLocked(step.value != 0);
        }
        EXPECT_EQ(told, row.told);
    }
}

TEST(LifecycleStateMapper, StartsInTheStateOfWhatIsKnownWithoutTellingIt)
{
    std::vector<State> told;
    // Focused but not shown gives Hidden. The focus is remembered, so showing the window is enough
    // to reach Resumed.
    LifecycleStateMapper mapper([&](State state) { told.push_back(state); }, {Qt::ApplicationActive, false, false});
    EXPECT_EQ(mapper.state(), State::Hidden);
    EXPECT_TRUE(told.empty());
    mapper.setWindowShown(true);
    EXPECT_EQ(told, std::vector<State> {State::Resumed});
}
