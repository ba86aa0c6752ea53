#pragma once

#include "app/screens/home/home_page.h"
#include "app/services/startup/lifecycle_maintenance.h"
#include "app/widgets/kit/navigator.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class Clock;
class SettingsController;
class StartupZone;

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

// The root's mount: what start-up hands it, and what the run keeps for its whole length (the process clock and the
// owner of the long-lived services).
namespace appRoot {

struct Launch {
    // The host's area the root goes into, as it stands now: a later launch may have replaced it, and a closed
    // window has none.
    std::function<QWidget *()> rootArea;
    const StartupZone &zone;
    // Start-up's report of the home page's first frame.
    std::function<void()> homeFrameShown;
};

// The clock of the whole run; it outlives every widget and store.
Clock &clock();
// Makes the owner of the services (once per process), the settings controller and the root, and mounts the root in
// the area once the fonts are in; nothing is mounted when the area went meanwhile.
QCoro::Task<> mount(Launch launch);
// In place of the root that will never be mounted: the reason, over whatever the area held.
void showStartupFailure(QWidget *rootArea, const QString &reason);
// Ends the owner's services, after the last screen has gone.
void endServices();

} // namespace appRoot
