/*
 * Feeds application focus, the session lock and window visibility into one mapper, whose changes
 * leave as stateChanged. Event filters sit on the widget, its top-level window and that window's
 * platform handle. When one of the last two is replaced, attach() moves the filter and then
 * recomputes visibility through windowChanged().
 */
#include "app/services/startup/window_lifecycle_watcher.h"

#include "app/platform/desktop/session_lock_monitor.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

WindowLifecycleWatcher::WindowLifecycleWatcher(QWidget *widget, SessionLockMonitor &sessionLock, ExposureProbe exposed)
    : QObject(widget)
    , m_widget(widget)
    , m_exposed(exposed ? std::move(exposed) : ExposureProbe([](const QWindow *window) { return window->isExposed(); }))
    , m_mapper([this](AppLifecycleState state) { emit stateChanged(state); },
          {QGuiApplication::applicationState(), true, sessionLock.isLocked()})
{
    widget->installEventFilter(this);
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(
            application, &QGuiApplication::applicationStateChanged, this, &WindowLifecycleWatcher::setApplicationState);
    }
    connect(&sessionLock, &SessionLockMonitor::lockedChanged, this,
        [this](bool locked) { m_mapper.setSessionLocked(locked); });
    // A change found here is emitted before anyone can connect, so a creator learns the starting
    // state from state().
    attach();
}

void WindowLifecycleWatcher::setApplicationState(Qt::ApplicationState state)
{
    m_mapper.setApplicationState(state);
}

void WindowLifecycleWatcher::attach()
{
    QWidget *window = m_widget->window();
    if (window != m_window) {
        // The constructor's filter on the widget must stay even when the widget is its own
        // top-level: without it a later ParentChange would go unseen.
        if (m_window && m_window != m_widget)
            m_window->removeEventFilter(this);
        m_window = window;
        m_hiddenByDesktop = false;
        if (window != m_widget)
            window->installEventFilter(this);
    }
    // Null until the platform window is created; WinIdChange or Show then leads back here.
    QWindow *handle = window->windowHandle();
    if (handle != m_handle) {
        if (m_handle)
            m_handle->removeEventFilter(this);
        m_handle = handle;
        if (handle)
            handle->installEventFilter(this);
    }
    windowChanged();
}

bool WindowLifecycleWatcher::windowShown() const
{
    if (!m_window)
        return true;
    if (m_hiddenByDesktop || !m_window->isVisible() || m_window->isMinimized())
        return false;
    // Without a platform window there is no exposure to ask about, so the widget's own visibility
    // decides.
    return !m_handle || m_exposed(m_handle);
}

void WindowLifecycleWatcher::windowChanged()
{
    m_mapper.setWindowShown(windowShown());
}

bool WindowLifecycleWatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == m_widget)
            attach();
        break;
    case QEvent::WinIdChange:
        // The top-level's platform window was made (or made again).
        if (watched == m_window)
            attach();
        break;
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_window) {
            // Set before attach(), which ends by reading the flag in windowShown().
            m_hiddenByDesktop = event->type() == QEvent::Hide;
            attach();
        } else if (watched == m_widget) {
            attach();
        }
        break;
    case QEvent::WindowStateChange:
    case QEvent::Expose:
        windowChanged();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
