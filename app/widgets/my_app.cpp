/*
 * Builds the root widget from the inside out: the stacked navigator with the home page goes into
 * the lifecycle wrapper, that into the banner, and that into the gate, which fills the window
 * without margins. The navigator is also kept in a static pointer for callers that have no widget
 * at hand.
 */
#include "app/widgets/my_app.h"

#include "app/screens/home_page.h"
#include "app/widgets/app_lifecycle_listener.h"
#include "app/widgets/script_startup_gate.h"
#include "app/widgets/storage_warning_banner.h"

#include <QStackedWidget>
#include <QVBoxLayout>

// A guarded pointer, so navigator() gives null again once the widget tree has been destroyed.
QPointer<QStackedWidget> MyApp::s_navigator;

MyApp::MyApp(Clock &clock, LifecycleMaintenance::Hooks hooks, std::function<void()> afterFirstFrame, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("myApp"));
    setWindowTitle(QStringLiteral("Zelmora"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));

    auto *navigator = new QStackedWidget;
    navigator->setObjectName(QStringLiteral("navigator"));
    navigator->addWidget(new HomePage);
    s_navigator = navigator;

    auto *lifecycle = new AppLifecycleListener(navigator, clock, std::move(hooks), std::move(afterFirstFrame));
    auto *banner = new StorageWarningBanner(lifecycle);
    auto *gate = new ScriptStartupGate(banner);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gate);
}

QStackedWidget *MyApp::navigator()
{
    return s_navigator;
}
