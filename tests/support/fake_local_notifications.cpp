/*
 * Each show or schedule is written twice: to a log that keeps everything, and to a map by id that
 * holds the present state.
 */
#include "tests/support/fake_local_notifications.h"

QCoro::Task<> FakeLocalNotifications::initialize(TapHandler onTap)
{
    ++initializeCount;
    m_onTap = std::move(onTap);
    co_return;
}

QCoro::Task<std::optional<QString>> FakeLocalNotifications::launchPayload()
{
    co_return launch;
}

QCoro::Task<bool> FakeLocalNotifications::requestPermission()
{
    co_return permission;
}

QCoro::Task<> FakeLocalNotifications::show(int id, QString title, QString body, QString payload)
{
    // No time marks a notification shown at once, not scheduled.
    const Shown entry {id, std::move(title), std::move(body), std::move(payload), std::nullopt};
    shown.append(entry);
    current[id] = entry;
    co_return;
}

QCoro::Task<> FakeLocalNotifications::schedule(int id, QString title, QString body, QDateTime atUtc, QString payload)
{
    const Shown entry {id, std::move(title), std::move(body), std::move(payload), atUtc};
    shown.append(entry);
    // Reusing an id replaces the earlier entry here, while the log keeps both.
    current[id] = entry;
    co_return;
}

QCoro::Task<> FakeLocalNotifications::cancel(int id)
{
    cancelled.append(id);
    // An unknown id is no error and is still logged as cancelled.
    current.erase(id);
    co_return;
}

void FakeLocalNotifications::tap(std::optional<QString> payload)
{
    // A tap before initialize() has stored a handler does nothing.
    if (m_onTap)
        m_onTap(std::move(payload));
}
