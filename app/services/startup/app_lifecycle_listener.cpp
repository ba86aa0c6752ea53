#include "app/services/startup/app_lifecycle_listener.h"

#include "app/platform/desktop/session_lock_monitor.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "app/utils/async/clock.h"

#include <QCoreApplication>
#include <QVBoxLayout>

AppLifecycleListener::AppLifecycleListener(QWidget *child, Clock &clock, LifecycleMaintenance::Hooks hooks,
    std::function<void()> afterFirstFrame, QWidget *parent, SessionLockMonitor *sessionLock)
    : QWidget(parent)
    , m_clock(clock)
    , m_maintenance(std::make_unique<LifecycleMaintenance>(clock, std::move(hooks)))
    , m_watcher(new WindowLifecycleWatcher(this, sessionLock ? *sessionLock : SessionLockMonitor::desktop()))
    , m_afterFirstFrame(std::move(afterFirstFrame))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    connect(m_watcher, &WindowLifecycleWatcher::stateChanged, this,
        [this](AppLifecycleState state) { m_maintenance->stateChanged(state); });
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
        [this]() { m_maintenance->stateChanged(AppLifecycleState::Detached); });
    m_maintenance->begin();
}

AppLifecycleListener::~AppLifecycleListener()
{
    // The watcher goes with the widget's children, after the maintenance: it must not reach it meanwhile.
    disconnect(m_watcher, nullptr, this, nullptr);
}

void AppLifecycleListener::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_painted)
        return;
    m_painted = true;
    // The next turn comes after this frame has been flushed to the window; the timer dies with the widget.
    m_firstFrameTimer = m_clock.singleShot(std::chrono::milliseconds(0), [this]() {
        if (m_afterFirstFrame)
            m_afterFirstFrame();
    });
}
