#pragma once

#include "app/utils/async/clock_timer.h"

#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

class Clock;
class StartupZone;

// The order in which the library's process-wide services come up. Each step is a hook so that start-up reads as
// its order and tests can watch it; the entry fills them with the real services.
class AppStartup {
public:
    static constexpr std::chrono::seconds kFinishDelay {2};
    static constexpr std::chrono::seconds kPermissionDelay {5};
    static constexpr std::chrono::milliseconds kChainPause {250};

    struct Body {
        std::function<void()> installDebugPrintFilter;
        std::function<void()> configureHttpOverrides;
        std::function<void()> assertSafeReleaseBaseUrl;
        std::function<void()> initializeErrorHandler;
        std::function<QCoro::Task<>()> createStore;
        std::function<QCoro::Task<>()> openLocalStore; // its failure is tolerated
        std::function<QCoro::Task<>()> initDatabase;
        std::function<QCoro::Task<>()> mountRoot;
    };

    // The delayed chain; each hook is awaited in turn.
    struct Deferred {
        std::function<QCoro::Task<>()> selectFastest;
        std::function<QCoro::Task<>()> bootstrapBookData;
        std::function<QCoro::Task<>()> initializeImageCache; // errors swallowed
        std::function<QCoro::Task<>()> cleanupExpiredArticles; // errors swallowed
        std::function<void()> startBackgroundSync; // started, not awaited
        std::function<QCoro::Task<>()> requestStoragePermissions;
    };

    // Runs the body in order; the first failing step (other than the local store) ends it with its error.
    static QCoro::Task<> runBody(Body body);
    // The chain two seconds after the first frame.
    static QCoro::Task<> finishNativeStartup(Clock &clock, Deferred steps);

    // Called once the first frame is drawn: starts the 2 s chain and, independently, the 5 s permission step,
    // both under the zone. The handles keep the timers; dropping them cancels what has not started.
    struct AfterFirstFrame {
        ClockTimer finish;
        ClockTimer permission;
    };
    static AfterFirstFrame scheduleAfterFirstFrame(Clock &clock, const StartupZone &zone, Deferred steps);

private:
    static QCoro::Task<> requestPermissions(Deferred steps);
};
