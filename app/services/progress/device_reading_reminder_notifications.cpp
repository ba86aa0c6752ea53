/*
 * Puts the planned reading reminders on the desktop through the support service's notification
 * client. replace clears the whole range of reminder ids and then schedules the plans one by one,
 * for as long as the caller's isCurrent holds.
 */
#include "app/services/progress/device_reading_reminder_notifications.h"

#include "app/platform/desktop/local_notifications.h"
#include "app/services/progress/reading_reminder_planning.h"
#include "app/services/progress/reading_reminder_texts.h"
#include "app/services/support/support_notification_service.h"
#include "app/utils/json/json.h"

DeviceReadingReminderNotifications::DeviceReadingReminderNotifications(SupportNotificationService &support)
    : m_support(support)
{
}

QCoro::Task<bool> DeviceReadingReminderNotifications::allowed()
{
    QCoro::Task<> ready = m_support.ensureLocalReady();
    co_await std::move(ready);
    try {
        // The desktop never prompts: asking is the same as checking that a notification server is there.
        QCoro::Task<bool> asking = m_support.localNotifications().requestPermission();
        const bool granted = co_await std::move(asking);
        co_return granted;
    } catch (const LocalNotifications::Error &) {
        // An error of the notification client counts as not allowed; a failure of the set-up,
        // which is awaited outside the try, reaches the caller.
        co_return false;
    }
}

QCoro::Task<bool> DeviceReadingReminderNotifications::requestPermission()
{
    QCoro::Task<bool> asking = m_support.requestLocalPermissions();
    const bool granted = co_await std::move(asking);
    co_return granted;
}

QCoro::Task<> DeviceReadingReminderNotifications::replace(
    QList<ReadingReminderPlan> plans, std::function<bool()> isCurrent)
{
    QCoro::Task<> ready = m_support.ensureLocalReady();
    co_await std::move(ready);
    LocalNotifications &notifications = m_support.localNotifications();
    // Every id of the range is cancelled, not just those in plans, so a shorter list leaves no
    // reminder of a longer earlier one behind.
    for (int id = kReadingReminderFirstId; id < kReadingReminderFirstId + kReadingReminderDays; ++id) {
        QCoro::Task<> cancelling = notifications.cancel(id);
        co_await std::move(cancelling);
    }
    for (const ReadingReminderPlan &plan : plans) {
        // Scheduling may suspend, so the question is asked again before each plan; reminders
        // already scheduled by this run stay.
        if (!isCurrent())
            co_return;
        ordered_json payload = ordered_json::object();
        payload["kind"] = "reading";
        payload["ownerId"] = plan.ownerId;
        payload["bookId"] = plan.bookId;
        QCoro::Task<> scheduling = notifications.schedule(plan.notificationId, ReadingReminderTexts::notificationTitle,
            ReadingReminderTexts::notificationBody(plan.title), plan.at, json::compactText(payload));
        co_await std::move(scheduling);
    }
}
