/*
 * Wraps one child widget and passes the application's state changes on to a LifecycleMaintenance.
 * The constructor connects the application's signals first and then calls begin(). Separately, the
 * first paint of this widget starts a zero-length timer that runs the afterFirstFrame callback
 * once.
 */
#include "app/widgets/shell/app_lifecycle_listener.h"

#include "app/platform/clock.h"

#include <QGuiApplication>
#include <QVBoxLayout>

AppLifecycleListener::AppLifecycleListener(QWidget *child, Clock &clock, LifecycleMaintenance::Hooks hooks,
    std::function<void()> afterFirstFrame, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_maintenance(std::make_unique<LifecycleMaintenance>(clock, std::move(hooks)))
    , m_afterFirstFrame(std::move(afterFirstFrame))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // The cast gives null without a GUI application, and then no state changes are reported,
    // though begin() still runs.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { m_maintenance->stateChanged(fromQt(state)); });
        // Quitting is reported as Detached, a state that fromQt() does not return for any Qt
        // state.
        connect(application, &QCoreApplication::aboutToQuit, this,
            [this]() { m_maintenance->stateChanged(AppLifecycleState::Detached); });
    }
    m_maintenance->begin();
}

AppLifecycleListener::~AppLifecycleListener() = default;

AppLifecycleState AppLifecycleListener::fromQt(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::Resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::Inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::Hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::Paused;
    }
    return AppLifecycleState::Inactive;
}

void AppLifecycleListener::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_painted)
        return;
    // Paint events come again and again; setting the flag before the timer starts keeps a later
    // paint from scheduling a second callback.
    m_painted = true;
    // The next turn comes after this frame has been flushed to the window; the timer dies with the widget.
    m_firstFrameTimer = m_clock.singleShot(std::chrono::milliseconds(0), [this]() {
        if (m_afterFirstFrame)
            m_afterFirstFrame();
    });
}
