#pragma once

#include "app/services/lifecycle_maintenance.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class Clock;
class QStackedWidget;

// The root of the interface: the navigator with the home page as its first screen, wrapped once, from the outside
// in, in the script start-up gate, the storage warning banner and the lifecycle wrapper, so that every screen ever
// pushed sits inside all three.
class MyApp : public QWidget {
    Q_OBJECT
public:
    MyApp(Clock &clock, LifecycleMaintenance::Hooks hooks, std::function<void()> afterFirstFrame,
        QWidget *parent = nullptr);

    // The process's navigator, for code outside the widget tree; null before the root is mounted.
    static QStackedWidget *navigator();

private:
    static QPointer<QStackedWidget> s_navigator;
};
