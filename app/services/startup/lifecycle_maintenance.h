#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;

enum class AppLifecycleState { Detached, Resumed, Inactive, Hidden, Paused };

// What the lifecycle wrapper does as the application comes and goes: keeps the model updater running only while
// the application is in front, and after a long absence runs a staggered maintenance, at most once every 300 s.
class LifecycleMaintenance {
public:
    static constexpr std::chrono::seconds kLongAbsence {15};
    static constexpr std::chrono::seconds kMaintenanceInterval {300};
    static constexpr std::chrono::milliseconds kFirstPause {400};
    static constexpr std::chrono::milliseconds kStepPause {300};

    struct Hooks {
        std::function<void()> startUpdater;
        std::function<void()> stopUpdater;
        std::function<QCoro::Task<>()> selectFastest;
        std::function<QCoro::Task<>()> refreshRegionDefault;
        std::function<QCoro::Task<>()> cleanupExpiredArticles; // errors swallowed
        std::function<QCoro::Task<>()> checkImageCache; // errors swallowed
        // Runs each maintenance task; the wrapper passes its guard, tests run it on their clock.
        std::function<void(QCoro::Task<>)> start;
    };

    LifecycleMaintenance(Clock &clock, Hooks hooks);
    // Stops the updater; a maintenance still running stops at its next step.
    ~LifecycleMaintenance();

    // The wrapper's first build: the updater starts.
    void begin();
    void stateChanged(AppLifecycleState state);

private:
    struct Alive {
        bool mounted = true;
    };

    static QCoro::Task<> runStaggered(Clock &clock, Hooks hooks, std::shared_ptr<Alive> alive);

    Clock &m_clock;
    Hooks m_hooks;
    std::optional<qint64> m_awaySinceMicros;
    std::optional<qint64> m_lastMaintenanceMicros;
    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();
};
