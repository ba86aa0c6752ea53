#include "app/app_entry.h"

#include "app/config/api_config.h"
#include "app/config/api_settings.h"
#include "app/models/error_reporting/error_report_model.h"
#include "app/platform/files/asset_bundle.h"
#include "app/platform/http/http_overrides.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/system/startup_probe.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/startup/app_startup.h"
#include "app/services/startup/debug_print_filter.h"
#include "app/services/startup/startup_error_reporting.h"
#include "app/services/startup/startup_zone.h"
#include "app/shell/app_root.h"
#include "app/storage/content_cache_setup.h"
#include "app/storage/db_service.h"
#include "app/storage/hive_local_store.h"
#include "app/storage/kv_store_factory.h"
#include "app/storage/legacy_documents_move.h"
#include "app/theme/font_warm_up.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/async/process_shutdown.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr std::chrono::milliseconds kQuitDelay {500};

// What start-up keeps for the rest of the run (the root keeps the clock and the services' owner).
struct AppRun {
    std::shared_ptr<HiveLocalStore> localStore;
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
    appRun().quitTimer = appRoot::clock().singleShot(kQuitDelay, [exitCode]() { QCoreApplication::exit(exitCode); });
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

void reportHomeFrame()
{
    StartupProbe &probe = StartupProbe::instance();
    probe.reportHomeFrame();
    // Written, not asked for, or not writable: a scripted run leaves either way.
    quitSoon(probe.hasFailed() ? 1 : 0);
}

QCoro::Task<> mountRoot()
{
    appRoot::Launch launch {
        .rootArea = []() -> QWidget * { return appRun().rootArea; }, .zone = zone(), .homeFrameShown = reportHomeFrame};
    QCoro::Task<> mounting = appRoot::mount(std::move(launch));
    co_await std::move(mounting);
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
    appRoot::showStartupFailure(rootArea, reason);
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
        appRoot::endServices();
        GlobalErrorHandler::shutdown();
    });
    zone().run([]() { zone().start(runStartup()); });
}
