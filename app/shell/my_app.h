#pragma once

#include "app/screens/home/home_page.h"
#include "app/services/startup/lifecycle_maintenance.h"
#include "app/shell/navigator.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class Clock;
class SettingsController;

// The root of the interface: provides the one settings controller to every widget below it, and holds the
// navigator with the home page as its first screen, wrapped once, from the outside in, in the script start-up
// gate, the storage warning banner and the lifecycle wrapper, so that every screen ever pushed sits inside all
// three. Everything inside the gate is built once the settings have loaded. The home page gets `home`.
class MyApp : public QWidget {
    Q_OBJECT
public:
    MyApp(Clock &clock, std::unique_ptr<SettingsController> settings, LifecycleMaintenance::Hooks hooks,
        std::function<void()> afterFirstFrame, HomePage::Services home = {}, QWidget *parent = nullptr);
    ~MyApp() override;

    // Owned by the root and disposed of with it.
    SettingsController *settings() const { return m_settings; }

    // The process's navigator, for code outside the widget tree; null until the gate has built it.
    static Navigator *navigator();

private:
    SettingsController *m_settings;
    static QPointer<Navigator> s_navigator;
};
