#pragma once

#include "app/services/progress/reading_reminder_notifications.h"

class SupportNotificationService;

// Reading reminders as desktop notifications, through the support notification service's one client and its
// one-time set-up. Every reminder carries {"kind": "reading", "ownerId", "bookId"}, which the support service
// routes back to the home page when it is clicked.
class DeviceReadingReminderNotifications final : public ReadingReminderNotifications {
public:
    explicit DeviceReadingReminderNotifications(SupportNotificationService &support);

    QCoro::Task<bool> allowed() override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<> replace(QList<ReadingReminderPlan> plans, std::function<bool()> isCurrent) override;

private:
    SupportNotificationService &m_support;
};
