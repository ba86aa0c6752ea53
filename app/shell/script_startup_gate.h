#pragma once

#include "app/utils/async/clock_timer.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class Clock;
class DisplaySettings;

// The outermost wrapper of every screen: lays everything out right to left while the Zaze script is on, and
// holds a start screen until the settings above it have loaded, so no screen is first drawn in the wrong
// script. The child is built only then, once; the gate never goes back to the start screen.
class ScriptStartupGate : public QWidget {
    Q_OBJECT
public:
    using ChildBuilder = std::function<QWidget *()>;

    ScriptStartupGate(Clock &clock, ChildBuilder buildChild, QWidget *parent = nullptr);

    // Null until the settings have loaded.
    QWidget *child() const { return m_child; }
    // Null once the child is shown.
    QWidget *startScreen() const { return m_startScreen; }

protected:
    bool event(QEvent *event) override;

private:
    void attach();
    void rebuild();

    ChildBuilder m_buildChild;
    QWidget *m_child = nullptr;
    QWidget *m_startScreen = nullptr;
    QPointer<DisplaySettings> m_settings;
    QMetaObject::Connection m_connection;
};
