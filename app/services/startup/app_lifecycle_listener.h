#pragma once

#include "app/services/startup/lifecycle_maintenance.h"
#include "app/utils/async/clock_timer.h"

#include <QWidget>
#include <functional>
#include <memory>

class Clock;
class SessionLockMonitor;
class WindowLifecycleWatcher;

// The application's lifecycle wrapper around the navigator: feeds the application's state changes (its focus,
// its window and the session lock) to the maintenance rules and, after its first frame, lets start-up write its
// probe report.
class AppLifecycleListener : public QWidget {
    Q_OBJECT
public:
    // sessionLock: the desktop's unless given.
    AppLifecycleListener(QWidget *child, Clock &clock, LifecycleMaintenance::Hooks hooks,
        std::function<void()> afterFirstFrame, QWidget *parent = nullptr, SessionLockMonitor *sessionLock = nullptr);
    ~AppLifecycleListener() override;

    WindowLifecycleWatcher *watcher() const { return m_watcher; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Clock &m_clock;
    std::unique_ptr<LifecycleMaintenance> m_maintenance;
    WindowLifecycleWatcher *m_watcher;
    std::function<void()> m_afterFirstFrame;
    ClockTimer m_firstFrameTimer;
    bool m_painted = false;
};
