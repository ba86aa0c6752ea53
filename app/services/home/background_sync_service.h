#pragma once

#include "app/utils/async/clock_timer.h"
#include "app/utils/async/single_flight.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class BackgroundSyncCatalogue;
class BackgroundSyncServices;
class Clock;
class KvStore;

// Keeps the offline material fresh while the program runs, whatever screen is open: the book catalogue and its
// covers, the recommendation ids, the home and bookshelf snapshots, the offline articles and their thumbnails, and
// the cached profile overview. A foreground loop asks for a shared sync every 900 s; the sync runs only when the
// last completed one is old enough, and one asked for while another runs joins it.
class BackgroundSyncService {
public:
    static inline const QString kLastCompletedKey = QStringLiteral("background.sync.last_completed_utc_ms.v1");
    static inline const QString kLastStartedKey = QStringLiteral("background.sync.last_started_utc_ms.v1");
    static inline const QString kLastReasonKey = QStringLiteral("background.sync.last_reason.v1");
    static inline const QString kForegroundReason = QStringLiteral("desktop_periodic");
    static constexpr std::chrono::seconds kForegroundInterval {900};
    static constexpr std::chrono::seconds kForegroundMinimumAge {600};
    static constexpr std::chrono::seconds kPreviewTimeout {30};
    static constexpr std::chrono::seconds kFullRefreshTimeout {300};
    static constexpr std::chrono::seconds kPrefetchDetailTimeout {5};
    static constexpr int kArticleTake = 60;
    static constexpr int kFeedTake = 60;
    static constexpr int kItemLimit = 60;

    struct Context {
        Clock &clock;
        BackgroundSyncCatalogue &catalogue;
        // The run's own services; each run makes a set and disposes of it.
        std::function<std::unique_ptr<BackgroundSyncServices>()> makeServices;
        // Null: the process's key-value store, once it has been chosen.
        std::shared_ptr<KvStore> preferences {};
        // Reports a loop tick's failed sync (as a "Network" error); empty: only logged.
        std::function<QCoro::Task<>(QString message)> reportFailure {};
    };

    explicit BackgroundSyncService(Context context);
    ~BackgroundSyncService();
    BackgroundSyncService(const BackgroundSyncService &) = delete;
    BackgroundSyncService &operator=(const BackgroundSyncService &) = delete;

    // Starts the foreground loop once; a start that failed is tried again by the next call.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }
    // Joins the foreground sync in flight, else runs one (600 s, "desktop_periodic"); its failure reaches the
    // caller.
    QCoro::Task<> triggerForegroundSyncIfStale();
    // The shared sync: returns at once unless minimumInterval is zero or less, no run has completed, or the last
    // completed run is at least minimumInterval old. A failing catalogue, cover, feed or snapshot step ends the
    // run without the completion stamp and reaches the caller; article and banner loads never fail it.
    QCoro::Task<> runSharedSync(std::chrono::milliseconds minimumInterval, QString reason);

private:
    void startForegroundLoopIfNeeded();
    QCoro::Task<> runForegroundTick();
    QCoro::Task<std::shared_ptr<KvStore>> preferences();
    QCoro::Task<> runSteps(std::shared_ptr<BackgroundSyncServices> services, std::shared_ptr<KvStore> store);

    Context m_context;
    bool m_initialized = false;
    ClockTimer m_foregroundTimer;
    SingleFlight<> m_foregroundSync;
    // Cleared when the service goes, so a tick's task that outlives it stops.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
