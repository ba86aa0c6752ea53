/*
 * Watches one widget for its first paint event through an event filter, then calls back from a
 * zero-delay timer.
 */
#include "app/services/startup/first_frame_watcher.h"

#include "app/utils/async/clock.h"

#include <QEvent>
#include <QWidget>

FirstFrameWatcher::FirstFrameWatcher(QWidget *widget, Clock &clock, std::function<void()> onFirstFrame)
    : QObject(widget)
    , m_clock(clock)
    , m_onFirstFrame(std::move(onFirstFrame))
{
    widget->installEventFilter(this);
}

bool FirstFrameWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_seen && event->type() == QEvent::Paint) {
        m_seen = true;
        watched->removeEventFilter(this);
        // The filter sees the paint before the widget does, so a direct call would come ahead of
        // the drawing.
        m_timer = m_clock.singleShot(std::chrono::milliseconds(0), [this]() { m_onFirstFrame(); });
    }
    return QObject::eventFilter(watched, event);
}
