/*
 * Puts real Qt widgets on a test desktop whose lock and exposure the test sets itself. In the
 * first test, window, session and focus changes go into the watcher, and its stateChanged signals
 * are collected case by case. In the second, changes of the same sort pass through the listener to
 * hooks that write a journal stamped with fake time. The desktop has to be shown before its
 * exposure can be changed, and the test sets the focus once the window is up.
 */
#include "app/services/startup/app_lifecycle_listener.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_session_lock_monitor.h"
#include "tests/support/run_task.h"

#include <QExposeEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using State = AppLifecycleState;
using namespace std::chrono_literals;

// A top-level window shown offscreen, with the watched widget inside it, and what the desktop would say.
struct Desktop {
    Desktop()
    {
        window.resize(300, 200);
        (new QVBoxLayout(&window))->addWidget(inner);
    }
    void show()
    {
        window.show();
        runPendingEvents(); // the platform's own activation, before the test says what the focus is
    }
    // Sets the flag before sending the event, because the watcher's probe reads the flag and would
    // otherwise find the old value while the event is handled. Call show() first: windowHandle()
    // is null until the native window exists.
    void expose(bool onScreen)
    {
        exposed = onScreen;
        QExposeEvent event(onScreen ? QRegion(window.rect()) : QRegion());
        QCoreApplication::sendEvent(window.windowHandle(), &event);
    }
    // Delivers a default-constructed event straight to the widget. Neither show() nor hide() is
    // called, so the widget's own visible flag stays as it was.
    template<typename Event>
    void send(QWidget *to)
    {
        Event event;
        QCoreApplication::sendEvent(to, &event);
    }

    // The lock and the exposed flag come before the window, so they are destroyed after it and
    // after the child widgets that use them.
    FakeSessionLockMonitor lock;
    bool exposed = true;
    QWidget window;
    // Adding it to the window's layout makes it a child of the window, which deletes it.
    QWidget *inner = new QWidget;
};

} // namespace

// The desktop tells only focus; the watcher reads minimising, hiding and covering from the window, and locking from
// the session.
TEST(WindowLifecycleWatcher, TellsHiddenAndPausedFromTheWindowAndTheSession)
{
    Desktop desktop;
    // The probe ignores the window it is given and answers from the flag, so expose() decides what
    // counts as covered, not the platform plugin.
    auto *watcher = new WindowLifecycleWatcher(
        desktop.inner, desktop.lock, [&desktop](const QWindow *) { return desktop.exposed; });
    EXPECT_EQ(watcher->state(), State::Hidden); // not shown yet
    desktop.show();
    watcher->setApplicationState(Qt::ApplicationActive);
    ASSERT_EQ(watcher->state(), State::Resumed);

    // A QWidget deletes its children, so the row that moves the inner widget in here must also
    // move it out again before this one goes out of scope.
    QWidget elsewhere; // never shown
    const struct {
        const char *name;
        std::function<void()> away;
        State awayState;
        std::function<void()> back;
    } rows[] = {
        {"minimised", [&] { desktop.window.setWindowState(Qt::WindowMinimized); }, State::Hidden,
            [&] { desktop.window.setWindowState(Qt::WindowNoState); }},
        {"hidden", [&] { desktop.window.hide(); }, State::Hidden, [&] { desktop.window.show(); }},
        {"unmapped by the desktop", [&] { desktop.send<QHideEvent>(&desktop.window); }, State::Hidden,
            [&] { desktop.send<QShowEvent>(&desktop.window); }},
        {"fully covered", [&] { desktop.expose(false); }, State::Hidden, [&] { desktop.expose(true); }},
        {"session locked", [&] { desktop.lock.setLocked(true); }, State::Paused,
            [&] { desktop.lock.setLocked(false); }},
        {"focus elsewhere", [&] { watcher->setApplicationState(Qt::ApplicationInactive); }, State::Inactive,
            [&] { watcher->setApplicationState(Qt::ApplicationActive); }},
        {"moved into a window not shown", [&] { desktop.inner->setParent(&elsewhere); }, State::Hidden,
            [&] { desktop.window.layout()->addWidget(desktop.inner); }},
    };
    // Each row starts from the Resumed state that the row before it restored, so a failing way
    // back can upset the rows after it too.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<State> told;
        const QMetaObject::Connection connection = QObject::connect(
            watcher, &WindowLifecycleWatcher::stateChanged, [&told](State state) { told.push_back(state); });
        row.away();
        row.back();
        // The slot writes to a vector local to this row, so the connection must end with the row.
        QObject::disconnect(connection);
        EXPECT_EQ(told, (std::vector<State> {row.awayState, State::Resumed}));
    }
}

// The wrapper feeds those states to the maintenance rules: the updater stops while the window is away or the
// session locked, and a long absence runs the maintenance on the return.
TEST(AppLifecycleListener, StopsTheUpdaterWhileAwayAndMaintainsAfterALongAbsence)
{
    FakeClock clock;
    const qint64 startMs = clock.nowUtcMs();
    std::vector<std::string> journal;
    // Stamps each entry with the milliseconds passed since the start: minimising after one second
    // gives "updater-@1000".
    const auto note
        = [&](const std::string &what) { journal.push_back(what + "@" + std::to_string(clock.nowUtcMs() - startMs)); };
    std::vector<QCoro::Task<>> started;
    LifecycleMaintenance::Hooks hooks;
    hooks.startUpdater = [&] { note("updater+"); };
    hooks.stopUpdater = [&] { note("updater-"); };
    hooks.selectFastest = [&]() -> QCoro::Task<> {
        note("select");
        co_return;
    };
    hooks.refreshRegionDefault = []() -> QCoro::Task<> { co_return; };
    hooks.cleanupExpiredArticles = []() -> QCoro::Task<> { co_return; };
    hooks.checkImageCache = []() -> QCoro::Task<> { co_return; };
    hooks.start = [&](QCoro::Task<> task) { started.push_back(std::move(task)); };

    Desktop desktop;
    auto *listener = new AppLifecycleListener(new QWidget, clock, hooks, {}, nullptr, &desktop.lock);
    // The listener has to sit in the desktop's window for minimising that window to reach its
    // watcher.
    desktop.window.layout()->addWidget(listener);
    desktop.show();
    listener->watcher()->setApplicationState(Qt::ApplicationActive); // the first resume maintains
    // One second is enough for the selection, due 400 ms after the resume, to run before the
    // window is minimised.
    clock.advance(1s);
    desktop.window.setWindowState(Qt::WindowMinimized);
    clock.advance(300s);
    desktop.window.setWindowState(Qt::WindowNoState);
    clock.advance(1s);
    desktop.lock.setLocked(true);
    clock.advance(14s);
    desktop.lock.setLocked(false); // back after 14 s: too short for the maintenance

    // Minimising at 1000 stops the updater, restoring at 301000 starts it and brings a second
    // selection 400 ms later, and the lock from 302000 to 316000 gives one more stop and start.
    EXPECT_EQ(journal,
        (std::vector<std::string> {"updater+@0", "updater+@0", "select@400", "updater-@1000", "updater+@301000",
            "select@301400", "updater-@302000", "updater+@316000"}));
    // The updater is running at this point, so the stop that follows in the journal comes from the
    // destruction itself.
    delete listener;
    EXPECT_EQ(journal.back(), "updater-@316000");
}
