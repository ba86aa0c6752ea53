#pragma once

#include "app/utils/async/clock_timer.h"

#include <QObject>
#include <functional>

class Clock;
class QWidget;

// Calls back once, on the turn after a widget's first paint, when that frame has reached the window.
class FirstFrameWatcher : public QObject {
    Q_OBJECT
public:
    FirstFrameWatcher(QWidget *widget, Clock &clock, std::function<void()> onFirstFrame);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Clock &m_clock;
    std::function<void()> m_onFirstFrame;
    ClockTimer m_timer;
    bool m_seen = false;
};
