#pragma once

#include "app/services/startup/lifecycle_state_mapper.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class QWindow;
class SessionLockMonitor;

// Follows the window a widget sits in, the application's focus and the session lock, and tells the lifecycle
// state they add up to (LifecycleStateMapper) whenever it changes. The window is found again when the widget moves
// into another one.
class WindowLifecycleWatcher : public QObject {
    Q_OBJECT
public:
    // Whether the platform window is on screen at all: false while it is fully covered.
    using ExposureProbe = std::function<bool(const QWindow *)>;

    WindowLifecycleWatcher(QWidget *widget, SessionLockMonitor &sessionLock, ExposureProbe exposed = {});

    AppLifecycleState state() const { return m_mapper.state(); }
    // The application's focus state, as QGuiApplication reports it.
    void setApplicationState(Qt::ApplicationState state);

signals:
    void stateChanged(AppLifecycleState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();
    bool windowShown() const;
    void windowChanged();

    QWidget *m_widget;
    ExposureProbe m_exposed;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    // Set by a hide event: a window the desktop minimised may still count as visible to its widget.
    bool m_hiddenByDesktop = false;
    LifecycleStateMapper m_mapper;
};
