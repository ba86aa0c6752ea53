/*
 * Runs start-up as awaited hooks in two stages. runBody brings up the services and mounts the
 * root; after the first frame, scheduleAfterFirstFrame sets two independent timers, one for a
 * paced chain of deferred steps and one for the permission request. Hooks are passed by value, so
 * each coroutine frame owns the closures it awaits.
 */
#include "app/services/startup/app_startup.h"

#include "app/services/startup/startup_zone.h"
#include "app/utils/async/clock.h"

QCoro::Task<> AppStartup::runBody(Body body)
{
    body.installDebugPrintFilter();
    body.configureHttpOverrides();
    body.assertSafeReleaseBaseUrl();
    body.initializeErrorHandler();
    QCoro::Task<> store = body.createStore();
    co_await store;
    try {
        QCoro::Task<> box = body.openLocalStore();
        co_await box;
    } catch (...) {
        // Start-up goes on without the local box store.
    }
    // A throw here ends the body, so the root is mounted only once initDatabase has finished.
    QCoro::Task<> database = body.initDatabase();
    co_await database;
    QCoro::Task<> mounting = body.mountRoot();
    co_await mounting;
}

QCoro::Task<> AppStartup::finishNativeStartup(Clock &clock, Deferred steps)
{
    // An error here or in bootstrapBookData ends the chain, background sync included.
    QCoro::Task<> selection = steps.selectFastest();
    co_await selection;
    // Each pause counts from the end of the step before, so background sync starts at least 4 x
    // 250 ms = 1 s into the chain.
    QCoro::Task<> pause1 = clock.delay(kChainPause);
    co_await pause1;
    QCoro::Task<> bootstrap = steps.bootstrapBookData();
    co_await bootstrap;
    QCoro::Task<> pause2 = clock.delay(kChainPause);
    co_await pause2;
    try {
        QCoro::Task<> imageCache = steps.initializeImageCache();
        co_await imageCache;
    } catch (...) {
    }
    QCoro::Task<> pause3 = clock.delay(kChainPause);
    co_await pause3;
    try {
        QCoro::Task<> cleanup = steps.cleanupExpiredArticles();
        co_await cleanup;
    } catch (...) {
    }
    QCoro::Task<> pause4 = clock.delay(kChainPause);
    co_await pause4;
    steps.startBackgroundSync();
}

QCoro::Task<> AppStartup::requestPermissions(Deferred steps)
{
    // The frame keeps the steps (and what their hooks capture) alive while the step runs.
    QCoro::Task<> request = steps.requestStoragePermissions();
    co_await request;
}

AppStartup::AfterFirstFrame AppStartup::scheduleAfterFirstFrame(Clock &clock, const StartupZone &zone, Deferred steps)
{
    AfterFirstFrame timers;
    // Both count from the same first frame: a slow chain never holds up the permission step.
    timers.finish = clock.singleShot(
        kFinishDelay, zone.guard([&clock, zone, steps]() { zone.start(finishNativeStartup(clock, steps)); }));
    timers.permission
        = clock.singleShot(kPermissionDelay, zone.guard([zone, steps]() { zone.start(requestPermissions(steps)); }));
    return timers;
}
