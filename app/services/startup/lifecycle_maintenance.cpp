/*
 * Turns lifecycle states into updater starts and stops and, on some resumes, a paced maintenance
 * run. stateChanged measures the absence and the time since the last run on the steady clock;
 * runStaggered then works through the hooks as a coroutine handed to the start hook. The two share
 * the m_alive flag, which the destructor clears.
 */
#include "app/services/startup/lifecycle_maintenance.h"

#include "app/utils/async/clock.h"

LifecycleMaintenance::LifecycleMaintenance(Clock &clock, Hooks hooks)
    : m_clock(clock)
    , m_hooks(std::move(hooks))
{
}

LifecycleMaintenance::~LifecycleMaintenance()
{
    // runStaggered may still be suspended at this point; it holds its own copies of the hooks and
    // of the pointer to this flag, so it needs no member afterwards, only the clock.
    m_alive->mounted = false;
    m_hooks.stopUpdater();
}

void LifecycleMaintenance::begin()
{
    m_hooks.startUpdater();
}

void LifecycleMaintenance::stateChanged(AppLifecycleState state)
{
    const qint64 now = m_clock.steadyMicros();
    switch (state) {
    case AppLifecycleState::Resumed: {
        m_hooks.startUpdater();
        // A resume after no hidden or paused state counts as long: the 300 s rule alone decides then.
        const bool longAbsence
            = !m_awaySinceMicros || now - *m_awaySinceMicros >= std::chrono::microseconds(kLongAbsence).count();
        m_awaySinceMicros.reset();
        // Hidden at 100 s and back at 120 s is 20 s away, which is long; but if the last run
        // started at 50 s, only 70 s have passed and nothing runs.
        const bool due = !m_lastMaintenanceMicros
            || now - *m_lastMaintenanceMicros >= std::chrono::microseconds(kMaintenanceInterval).count();
        if (longAbsence && due) {
            // Set when it starts, so a run cut short is not repeated before the next due resume.
            m_lastMaintenanceMicros = now;
            m_hooks.start(runStaggered(m_clock, m_hooks, m_alive));
        }
        break;
    }
    case AppLifecycleState::Inactive:
        break;
    case AppLifecycleState::Hidden:
    case AppLifecycleState::Paused:
        // Paused after hidden keeps the time of hiding.
        if (!m_awaySinceMicros)
            m_awaySinceMicros = now;
        m_hooks.stopUpdater();
        break;
    case AppLifecycleState::Detached:
        m_hooks.stopUpdater();
        break;
    }
}

QCoro::Task<> LifecycleMaintenance::runStaggered(Clock &clock, Hooks hooks, std::shared_ptr<Alive> alive)
{
    QCoro::Task<> pause1 = clock.delay(kFirstPause);
    co_await pause1;
    if (!alive->mounted)
        co_return;
    // A throw from this step or refreshRegionDefault ends the run, and the interval still counts
    // from its start.
    QCoro::Task<> selection = hooks.selectFastest();
    co_await selection;
    if (!alive->mounted)
        co_return;
    QCoro::Task<> pause2 = clock.delay(kStepPause);
    co_await pause2;
    if (!alive->mounted)
        co_return;
    QCoro::Task<> regionDefault = hooks.refreshRegionDefault();
    co_await regionDefault;
    if (!alive->mounted)
        co_return;
    QCoro::Task<> pause3 = clock.delay(kStepPause);
    co_await pause3;
    if (!alive->mounted)
        co_return;
    try {
        QCoro::Task<> cleanup = hooks.cleanupExpiredArticles();
        co_await cleanup;
    } catch (...) {
    }
    try {
        QCoro::Task<> cacheCheck = hooks.checkImageCache();
        co_await cacheCheck;
    } catch (...) {
    }
}
