#include "app/shell/my_app.h"

#include "app/controllers/settings_controller.h"
#include "app/screens/home/home_page.h"
#include "app/services/support/support_notification_service.h"
#include "app/shell/ai_hub_tab.h"
#include "app/shell/ai_tab_pieces.h"
#include "app/shell/app_lifecycle_listener.h"
#include "app/shell/navigator.h"
#include "app/shell/profile_tab.h"
#include "app/shell/script_startup_gate.h"
#include "app/shell/songs_tab.h"
#include "app/shell/storage_warning_banner.h"
#include "app/shell/unsaved_work_closer.h"
#include "app/shell/window_lifecycle_watcher.h"
#include "app/theme/app_theme_installer.h"
#include "app/widgets/secretary/ai_voice_notes_panel.h"

#include <QVBoxLayout>

QPointer<Navigator> MyApp::s_navigator;

MyApp::MyApp(Clock &clock, std::unique_ptr<SettingsController> settings, LifecycleMaintenance::Hooks hooks,
    std::function<void()> afterFirstFrame, HomePage::Services home, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings.release())
{
    setObjectName(QStringLiteral("myApp"));
    setWindowTitle(QStringLiteral("Zelmora"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    m_settings->setParent(this);
    DisplaySettings::provide(this, m_settings);
    new AppThemeInstaller(m_settings, this);

    // The lifecycle wrapper below the gate starts (and start-up reports its first frame) only after the load.
    auto buildNavigator
        = [&clock, hooks = std::move(hooks), afterFirstFrame = std::move(afterFirstFrame), home = std::move(home)]() {
              auto *navigator = new Navigator;
              navigator->setObjectName(QStringLiteral("navigator"));
              HomePage::Services services = home;
              if (!services.profileTab)
                  services.profileTab = makeProfileTab;
              if (!services.aiTabPieces)
                  services.aiTabPieces = [&clock](QWidget *parent) { return makeAiTabPieces(clock, parent); };
              if (!services.songsTab)
                  services.songsTab = makeSongsTab;
              if (!services.aiHubTab)
                  services.aiHubTab = makeAiHubTab;
              if (!services.aiVoiceNotes)
                  services.aiVoiceNotes
                      = [&clock](QWidget *parent) { return AiVoiceNotesPanel::createDefault(clock, parent); };
              auto *homePage = new HomePage(clock, std::move(services));
              navigator->addWidget(homePage);
              s_navigator = navigator;
              new UnsavedWorkCloser(*navigator);
              auto *lifecycle = new AppLifecycleListener(navigator, clock, hooks, afterFirstFrame);
              // The home page's refresh on a long resume and its queue's gate follow the window.
              QObject::connect(lifecycle->watcher(), &WindowLifecycleWatcher::stateChanged, &homePage->controller(),
                  &HomePageController::didChangeAppLifecycleState);
              if (home.support) {
                  SupportNotificationService *support = &home.support();
                  // The support poll follows the window: it runs while the window is open and stops while hidden.
                  QObject::connect(lifecycle->watcher(), &WindowLifecycleWatcher::stateChanged, support,
                      &SupportNotificationService::didChangeAppLifecycleState);
                  support->didChangeAppLifecycleState(lifecycle->watcher()->state());
              }
              return static_cast<QWidget *>(new StorageWarningBanner(lifecycle));
          };
    auto *gate = new ScriptStartupGate(clock, std::move(buildNavigator));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gate);
}

MyApp::~MyApp()
{
    // Widgets below still hold the settings while they go; the controller stops notifying them first, and stays
    // until the operations it has under way end.
    m_settings->releaseWhenIdle();
    // The theme installer puts the application's previous style back when it goes, which polishes and lays out
    // every widget: the screens go first, so no half-destroyed one is laid out (that crashed on quit).
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

Navigator *MyApp::navigator()
{
    return s_navigator;
}
