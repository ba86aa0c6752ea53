#include "app/app_entry.h"

#include "app/config/api_config.h"
#include "app/config/api_settings.h"
#include "app/controllers/home/home_page_sources.h"
#include "app/controllers/profile/profile_sources.h"
#include "app/controllers/settings_controller.h"
#include "app/models/error_reporting/error_report_model.h"
#include "app/platform/asset_bundle.h"
#include "app/platform/http_overrides.h"
#include "app/platform/qt_audio_player.h"
#include "app/platform/qt_http_client.h"
#include "app/platform/reduce_motion.h"
#include "app/platform/reduce_motion_follower.h"
#include "app/platform/startup_probe.h"
#include "app/platform/system_clock.h"
#include "app/services/account/user_service.h"
#include "app/services/account/user_session.h"
#include "app/services/articles/article_service.h"
#include "app/services/articles/article_thumbnail_cache_service.h"
#include "app/services/authors/author_service.h"
#include "app/services/downloads/image_cache_manager.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/background_sync_service.h"
#include "app/services/home/home_discovery_selection.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/services/reader/navigation_sound_service.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/interest_owner_binding.h"
#include "app/services/server_access/server_selector.h"
#include "app/services/speech_models/unified_model_updater_service.h"
#include "app/services/startup/app_startup.h"
#include "app/services/startup/debug_print_filter.h"
#include "app/services/startup/service_registry.h"
#include "app/services/startup/startup_error_reporting.h"
#include "app/services/startup/startup_permission_service.h"
#include "app/services/startup/startup_zone.h"
#include "app/services/support/official_contact_service.h"
#include "app/services/support/support_notification_service.h"
#include "app/services/update/background_update_service.h"
#include "app/services/update/update_service.h"
#include "app/shell/app_services.h"
#include "app/shell/first_frame_watcher.h"
#include "app/shell/my_app.h"
#include "app/shell/startup_failure_view.h"
#include "app/storage/content_cache_setup.h"
#include "app/storage/db_service.h"
#include "app/storage/hive_local_store.h"
#include "app/storage/kv_store_factory.h"
#include "app/storage/legacy_documents_move.h"
#include "app/theme/font_warm_up.h"
#include "app/utils/async/process_shutdown.h"
#include "app/widgets/books/full_screen_image_viewer.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/kit_layout.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr std::chrono::milliseconds kQuitDelay {500};

// Everything start-up keeps for the rest of the run.
struct AppRun {
    SystemClock clock;
    // Made when the root is mounted; ended at the end of the run, once the last screen has gone.
    std::unique_ptr<AppServices> services;
    std::shared_ptr<HiveLocalStore> localStore;
    AppStartup::AfterFirstFrame afterFirstFrame;
    ClockTimer quitTimer;
    // The host's content area holds this empty widget from the start; the root widget is mounted into it.
    QPointer<QWidget> rootArea;
};

AppRun &appRun()
{
    static AppRun *run = new AppRun; // never destroyed: timers and stores outlive every widget
    return *run;
}

void handleStartupFailure(const QString &error, const QString &stackTrace);

const StartupZone &zone()
{
    static const StartupZone guard(handleStartupFailure);
    return guard;
}

// Scripted checks ask the program to leave a moment after the report (or after a start-up that cannot report).
bool quitAfterReportRequested()
{
    const QString value = qEnvironmentVariable("ZELMORA_QUIT_AFTER_REPORT");
    return (!value.isEmpty() && value != QLatin1String("0"))
        || QCoreApplication::arguments().contains(QStringLiteral("--quit-after-report"));
}

void quitSoon(int exitCode)
{
    if (!quitAfterReportRequested())
        return;
    appRun().quitTimer = appRun().clock.singleShot(kQuitDelay, [exitCode]() { QCoreApplication::exit(exitCode); });
}

void handleStartupFailure(const QString &error, const QString &stackTrace)
{
    StartupProbe::instance().recordFailure();
    try {
        // A new report per error, so none is suppressed as a duplicate.
        StartupErrorReporting::startCrashReport(error, stackTrace);
    } catch (...) {
    }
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
    steps.selectFastest = []() { return ServerSelector::instance().selectFastest(); };
    steps.bootstrapBookData = []() { return OfflineSnapshotService::instance().bootstrapBookDataIfNeeded(); };
    steps.initializeImageCache = []() { return ImageCacheManager::instance().initialize(); };
    steps.cleanupExpiredArticles = []() { return cleanupOfflineArticles(ArticleCacheCleanup::Forced); };
    steps.startBackgroundSync = []() { zone().start(BackgroundSyncService::instance().initialize()); };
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
        QCoro::Task<> checks = UnifiedModelUpdaterService::instance().start();
        co_await std::move(checks);
    } catch (const std::exception &) {
    }
}

// The cache health check: the image cache kept under its cap, and its size in the debug log.
QCoro::Task<> checkImageCache()
{
    ImageCacheManager &cache = ImageCacheManager::instance();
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
    hooks.stopUpdater = []() { UnifiedModelUpdaterService::instance().stop(); };
    hooks.selectFastest = []() { return ServerSelector::instance().selectFastest(); };
    hooks.refreshRegionDefault = [settings]() { return refreshRegionDefault(settings); };
    hooks.cleanupExpiredArticles = []() { return cleanupOfflineArticles(ArticleCacheCleanup::IfDue); };
    hooks.checkImageCache = []() { return checkImageCache(); };
    hooks.start = [](QCoro::Task<> task) { zone().start(std::move(task)); };
    return hooks;
}

void reportHomeFrame()
{
    StartupProbe &probe = StartupProbe::instance();
    probe.reportHomeFrame();
    // Written, not asked for, or not writable: a scripted run leaves either way.
    quitSoon(probe.hasFailed() ? 1 : 0);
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

QCoro::Task<> mountRoot()
{
    const QPointer<QWidget> launchArea = appRun().rootArea;
    if (!launchArea)
        throw std::runtime_error("the root widget is gone");
    // The owner of every long-lived service: each instance() from here on reads from it. A process that mounts the
    // root again (the host's tests launch it once per case) keeps the one it has, with the work still running on it.
    if (!appRun().services)
        appRun().services = std::make_unique<AppServices>();
    // The one settings controller. It starts loading (its store, the country, the server) while the fonts are
    // still being read on their worker; the root's gate waits for it.
    auto settings = std::make_unique<SettingsController>(SettingsController::processDependencies(appRun().clock));
    // The picture files' keeper, made once here and handed out by instance() to cards and the offline cache.
    ArticleThumbnailCacheService::instance();
    // The author service that every author circles section and profile shares.
    AuthorService::instance();
    bindInterestOwner();
    // A downloaded in-book picture opens full screen in the viewer.
    FullScreenImageViewer::installAsBookImageOpener();
    const QPointer<SettingsController> controller = settings.get();
    // Before the first widget lays out text; the event loop turns meanwhile, so the settings go on loading.
    QCoro::Task<> fonts = FontWarmUp::ready();
    co_await std::move(fonts);
    // The window of this launch closed meanwhile (a later launch may have a root area of its own): nothing is
    // mounted, and the settings go once their load has ended.
    if (!launchArea || launchArea != appRun().rootArea) {
        settings.release()->releaseWhenIdle();
        co_return;
    }
    QWidget *rootArea = launchArea;
    KitLayout::setTextScale(platformTextScale());
    DiscoveryGlass::setReducedTransparency(platformHighContrast());
    ReduceMotion::setEnabled(ReduceMotion::readFromPlatform());
    (new ReduceMotionFollower(QCoreApplication::instance()))->listen(); // the desktop may change it later
    auto *root = new MyApp(appRun().clock, std::move(settings), lifecycleHooks(controller),
        zone().guard(reportHomeFrame),
        HomePage::Services {.updates
            = HomeUpdateController::Actions::process(BackgroundUpdateService::instance(), UpdateService::instance()),
            .desktopUpdate = DesktopUpdateLaunch::Steps::process(),
            .support = &SupportNotificationService::instance,
            .officialContact = [] { return std::make_unique<OfficialContactService>(); },
            .profile = &processProfileSources,
            .home = &processHomePageDependencies,
            .navigationSound = [] { return std::make_unique<NavigationSoundService>(QtAudioPlayer::factory()); },
            .destinations = {},
            .readingReminders = &ReadingReminderService::instance,
            .discovery = &HomeDiscoverySources::process,
            .profileTab = {},
            .aiTabPieces = {},
            .songsTab = {},
            .aiVoiceNotes = {},
            .aiHubTab = {}},
        rootArea);
    rootArea->layout()->addWidget(root);
    new FirstFrameWatcher(root, appRun().clock, zone().guard([]() {
        appRun().afterFirstFrame = AppStartup::scheduleAfterFirstFrame(appRun().clock, zone(), deferredSteps());
    }));
}

AppStartup::Body startupBody()
{
    AppStartup::Body body;
    body.installDebugPrintFilter = []() { DebugPrintFilter::install(); };
    body.configureHttpOverrides = []() {
        ApiSettings::install(ApiSettings::fromEnvironment());
        configureHttpOverrides();
    };
    body.assertSafeReleaseBaseUrl = []() { ApiConfig::instance().assertSafeReleaseBaseUrl(); };
    body.initializeErrorHandler
        = []() { StartupErrorReporting::initializeGlobalHandler([]() { StartupProbe::instance().recordFailure(); }); };
    body.createStore = []() -> QCoro::Task<> {
        // Before any store opens: what an earlier version kept in the person's Documents comes to the program's own.
        QCoro::Task<LegacyDocumentsMove::Outcome> moving = LegacyDocumentsMove::fromPersonsDocuments();
        co_await std::move(moving);
        QCoro::Task<std::shared_ptr<KvStore>> opening = createStore();
        co_await opening;
    };
    body.openLocalStore = []() -> QCoro::Task<> {
        QCoro::Task<std::shared_ptr<HiveLocalStore>> opening = HiveLocalStore::create();
        appRun().localStore = co_await opening;
    };
    body.initDatabase = []() -> QCoro::Task<> {
        DbService database;
        QCoro::Task<> init = database.init();
        co_await init;
    };
    body.mountRoot = mountRoot;
    return body;
}

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The root will never be mounted: the window says why instead of staying empty, and the probe reports the
// failure now, since no home frame will come to write it.
void showStartupFailure(const QString &reason)
{
    StartupProbe::instance().reportStartupFailure(ErrorReport::sanitizeMessage(reason));
    QWidget *rootArea = appRun().rootArea;
    if (!rootArea)
        return;
    for (QWidget *child : rootArea->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->hide();
    FontWarmUp::wait();
    rootArea->layout()->addWidget(new StartupFailureView(reason, rootArea));
}

QCoro::Task<> runStartup()
{
    QCoro::Task<> body = AppStartup::runBody(startupBody());
    try {
        co_await body;
    } catch (...) {
        showStartupFailure(describe(std::current_exception()));
        quitSoon(1);
        throw; // to the zone: a "Crash" report
    }
}

} // namespace

void zelmoraAppMain(const AppLaunch &launch)
{
    // Fonts and TLS are read on workers while start-up runs: neither holds up the first frame on the UI thread.
    FontWarmUp::start(AssetBundle::root());
    QtHttpClient::prepareTlsInBackground();
    ContentCacheSetup::setHostMessenger(launch.messenger);
    QWidget *contentArea = launch.contentArea;
    auto *rootArea = new QWidget(contentArea);
    rootArea->setObjectName(QStringLiteral("rootWidget"));
    (new QVBoxLayout(rootArea))->setContentsMargins(0, 0, 0, 0);
    QLayout *layout = contentArea->layout() ? contentArea->layout() : new QVBoxLayout(contentArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rootArea);
    appRun().rootArea = rootArea;
    // An exception escaping any event delivery (slot, timer, event handler) is reported instead of ending the
    // process; the handler goes before the application object does.
    if (launch.installEventDeliveryGuard)
        launch.installEventDeliveryGuard(&GlobalErrorHandler::deliverGuarded);
    // At the end the screens go first; background work still waiting on a timer or the network (a closed screen's
    // last writes among it) unwinds while the services it may touch live; then the owner ends the services in its
    // order, and the error handler goes last.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, []() {
        delete appRun().rootArea.data();
        // Whoever waited on a page learns on a later turn that it closed (an article opened from another waits on
        // its reader): that turn comes now, so those waits unwind instead of staying suspended past the end.
        QCoreApplication::sendPostedEvents();
        processShutdown::run();
        appRun().services.reset();
        GlobalErrorHandler::shutdown();
    });
    zone().run([]() { zone().start(runStartup()); });
}
