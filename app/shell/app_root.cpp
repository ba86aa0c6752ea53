#include "app/shell/app_root.h"

#include "app/controllers/settings_controller.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/platform/desktop/reduce_motion_follower.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/platform/system/system_clock.h"
#include "app/screens/home/home_page.h"
#include "app/services/account/user_service.h"
#include "app/services/account/user_session.h"
#include "app/services/articles/article_service.h"
#include "app/services/articles/article_thumbnail_cache_service.h"
#include "app/services/authors/author_service.h"
#include "app/services/books/home_discovery_selection.h"
#include "app/services/downloads/image_cache_manager.h"
#include "app/services/home/background_sync_service.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/interest_owner_binding.h"
#include "app/services/server_access/server_selector.h"
#include "app/services/speech_models/unified_model_updater_service.h"
#include "app/services/startup/app_lifecycle_listener.h"
#include "app/services/startup/app_startup.h"
#include "app/services/startup/first_frame_watcher.h"
#include "app/services/startup/service_registry.h"
#include "app/services/startup/startup_permission_service.h"
#include "app/services/startup/startup_zone.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "app/services/support/support_notification_service.h"
#include "app/shell/app_services.h"
#include "app/shell/pages/ai_hub_pages.h"
#include "app/shell/pages/home_pages.h"
#include "app/shell/pages/profile_pages.h"
#include "app/shell/pages/secretary_pages.h"
#include "app/shell/pages/songs_pages.h"
#include "app/shell/script_startup_gate.h"
#include "app/shell/startup_failure_view.h"
#include "app/shell/storage_warning_banner.h"
#include "app/shell/unsaved_work_closer.h"
#include "app/theme/app_theme_installer.h"
#include "app/theme/font_warm_up.h"
#include "app/widgets/books/full_screen_image_viewer.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/kit_layout.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/secretary/ai_voice_notes_panel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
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
                  services.profileTab = profilePages::makeProfileTab;
              if (!services.aiTabPieces)
                  services.aiTabPieces
                      = [&clock](QWidget *parent) { return aiHubPages::makeAiTabPieces(clock, parent); };
              if (!services.songsTab)
                  services.songsTab = songsPages::makeSongsTab;
              if (!services.aiHubTab)
                  services.aiHubTab = aiHubPages::makeAiHubTab;
              if (!services.aiVoiceNotes)
                  services.aiVoiceNotes
                      = [&clock](QWidget *parent) { return secretaryPages::makeVoiceNotes(clock, parent); };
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
              StorageNotice &notice = AppServices::current().storageNotice();
              return static_cast<QWidget *>(new StorageWarningBanner(notice, lifecycle));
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

namespace {

// What the root's run keeps to its end.
struct RootRun {
    SystemClock clock;
    // Made at the first mount; ended at the end of the run, once the last screen has gone.
    std::unique_ptr<AppServices> services;
    AppStartup::AfterFirstFrame afterFirstFrame;
    const StartupZone *zone = nullptr;
};

RootRun &run()
{
    static RootRun *root = new RootRun; // never destroyed: timers and stores outlive every widget
    return *root;
}

const StartupZone &zone()
{
    return *run().zone;
}

// Removes the offline article copies that have expired.
QCoro::Task<> cleanupOfflineArticles(ArticleCacheCleanup mode)
{
    QCoro::Task<int> cleaning = ArticleService::instance().cleanupExpiredOfflineArticles(mode);
    co_await std::move(cleaning);
}

AppStartup::Deferred deferredSteps()
{
    AppStartup::Deferred steps;
    steps.selectFastest = []() { return AppServices::current().serverSelector().selectFastest(); };
    steps.bootstrapBookData = []() { return OfflineSnapshotService::instance().bootstrapBookDataIfNeeded(); };
    steps.initializeImageCache = []() { return AppServices::current().imageCache().initialize(); };
    steps.cleanupExpiredArticles = []() { return cleanupOfflineArticles(ArticleCacheCleanup::Forced); };
    steps.startBackgroundSync = []() { zone().start(AppServices::current().backgroundSync().initialize()); };
    steps.requestStoragePermissions = []() { return StartupPermissionService::requestStoragePermissionsIfNeeded(); };
    return steps;
}

QCoro::Task<> refreshRegionDefault(QPointer<SettingsController> settings)
{
    if (!settings)
        co_return;
    QCoro::Task<> refreshing = settings->refreshRegionDefault(true);
    co_await std::move(refreshing);
}

// The listener does not wait for the model checks: their failures are the services' own status.
QCoro::Task<> runModelUpdater()
{
    try {
        QCoro::Task<> checks = AppServices::current().modelUpdater().start();
        co_await std::move(checks);
    } catch (const std::exception &) {
    }
}

// The cache health check: the image cache kept under its cap, and its size in the debug log.
QCoro::Task<> checkImageCache()
{
    ImageCacheManager &cache = AppServices::current().imageCache();
    QCoro::Task<> cleaning = cache.checkAndCleanCache();
    co_await std::move(cleaning);
    QCoro::Task<qint64> measuring = cache.getCacheSize();
    const qint64 size = co_await std::move(measuring);
    qDebug().noquote() << "Image cache size:" << QString::number(double(size) / 1048576.0, 'f', 2) << "MB";
}

// The signed-in reader's id from the stored user, or none while signed out.
QCoro::Task<std::optional<QString>> readSignedInReaderId()
{
    UserService &users = UserService::instance();
    std::optional<QString> id;
    if (!users.isSignedOut()) {
        QCoro::Task<std::optional<UserModel>> loading = users.loadLocalUserData();
        const std::optional<UserModel> user = co_await std::move(loading);
        id = user ? user->id : std::nullopt;
    }
    co_return id;
}

// The interest log follows the signed-in reader from the start; the recommendation client records into it.
void bindInterestOwner()
{
    // A read book counts towards the shelf the home page would show it on.
    HomeInterestService::instance().setShelfLookup(&HomeDiscoverySelection::sectionFor);
    // One binding for the owner's whole life, refreshed at each mount.
    ServiceRegistry &services = ServiceRegistry::current();
    InterestOwnerBinding &binding = services.get<InterestOwnerBinding>([] {
        return std::make_shared<InterestOwnerBinding>(HomeInterestService::instance(), UserSession::process(),
            readSignedInReaderId, [](QCoro::Task<> task) { zone().start(std::move(task)); });
    });
    zone().start(binding.refresh());
}

LifecycleMaintenance::Hooks lifecycleHooks(QPointer<SettingsController> settings)
{
    LifecycleMaintenance::Hooks hooks;
    hooks.startUpdater = []() { zone().start(runModelUpdater()); };
    hooks.stopUpdater = []() { AppServices::current().modelUpdater().stop(); };
    hooks.selectFastest = []() { return AppServices::current().serverSelector().selectFastest(); };
    hooks.refreshRegionDefault = [settings]() { return refreshRegionDefault(settings); };
    hooks.cleanupExpiredArticles = []() { return cleanupOfflineArticles(ArticleCacheCleanup::IfDue); };
    hooks.checkImageCache = []() { return checkImageCache(); };
    hooks.start = [](QCoro::Task<> task) { zone().start(std::move(task)); };
    return hooks;
}

// The system's text scaling: desktops scale text through the logical DPI (96 is normal size).
qreal platformTextScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? std::max<qreal>(1.0, screen->logicalDotsPerInchY() / 96.0) : 1.0;
}

// High contrast as the desktop asks for it (a high-contrast GTK theme), or as ZELMORA_HIGH_CONTRAST=1 does.
bool platformHighContrast()
{
    const QString forced = qEnvironmentVariable("ZELMORA_HIGH_CONTRAST");
    if (!forced.isEmpty())
        return forced != QLatin1String("0");
    return qEnvironmentVariable("GTK_THEME").contains(QLatin1String("HighContrast"), Qt::CaseInsensitive);
}

} // namespace

namespace appRoot {

Clock &clock()
{
    return run().clock;
}

QCoro::Task<> mount(Launch launch)
{
    run().zone = &launch.zone;
    const QPointer<QWidget> launchArea = launch.rootArea();
    if (!launchArea)
        throw std::runtime_error("the root widget is gone");
    // The owner of every long-lived service: each instance() from here on reads from it. A process that mounts the
    // root again (the host's tests launch it once per case) keeps the one it has, with the work still running on it.
    if (!run().services)
        run().services = std::make_unique<AppServices>();
    // The one settings controller. It starts loading (its store, the country, the server) while the fonts are
    // still being read on their worker; the root's gate waits for it.
    auto settings = std::make_unique<SettingsController>(homePages::settingsDependencies(run().clock));
    // The picture files' keeper, made once here and handed out by instance() to cards and the offline cache.
    ArticleThumbnailCacheService::instance();
    // The author service that every author circles section and profile shares.
    AppServices::current().authors();
    bindInterestOwner();
    // A downloaded in-book picture opens full screen in the viewer.
    FullScreenImageViewer::installAsBookImageOpener(run().clock);
    const QPointer<SettingsController> controller = settings.get();
    // Before the first widget lays out text; the event loop turns meanwhile, so the settings go on loading.
    QCoro::Task<> fonts = FontWarmUp::ready();
    co_await std::move(fonts);
    // The window of this launch closed meanwhile (a later launch may have a root area of its own): nothing is
    // mounted, and the settings go once their load has ended.
    if (!launchArea || launchArea != launch.rootArea()) {
        settings.release()->releaseWhenIdle();
        co_return;
    }
    QWidget *rootArea = launchArea;
    KitLayout::setTextScale(platformTextScale());
    DiscoveryGlass::setReducedTransparency(platformHighContrast());
    ReduceMotion::setEnabled(ReduceMotion::readFromPlatform());
    (new ReduceMotionFollower(QCoreApplication::instance()))->listen(); // the desktop may change it later
    auto *root = new MyApp(run().clock, std::move(settings), lifecycleHooks(controller),
        zone().guard(launch.homeFrameShown), homePages::rootServices(*run().services), rootArea);
    rootArea->layout()->addWidget(root);
    new FirstFrameWatcher(root, run().clock, zone().guard([]() {
        run().afterFirstFrame = AppStartup::scheduleAfterFirstFrame(run().clock, zone(), deferredSteps());
    }));
}

void showStartupFailure(QWidget *rootArea, const QString &reason)
{
    for (QWidget *child : rootArea->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->hide();
    FontWarmUp::wait();
    rootArea->layout()->addWidget(new StartupFailureView(reason, rootArea));
}

void endServices()
{
    run().services.reset();
}

} // namespace appRoot
