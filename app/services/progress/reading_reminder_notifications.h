#pragma once

#include "app/models/progress/reading_reminder_plan.h"

#include <QList>
#include <functional>
#include <qcoro/qcorotask.h>

// Where reading reminders go: the device's notifications, or a fake in tests.
class ReadingReminderNotifications {
public:
    virtual ~ReadingReminderNotifications() = default;

    // Whether this program's notifications can be shown now; false when the platform gives no answer.
    virtual QCoro::Task<bool> allowed() = 0;
    // Asks for permission; true when granted.
    virtual QCoro::Task<bool> requestPermission() = 0;
    // Cancels every reminder id, then schedules the plans in order while isCurrent() holds.
    virtual QCoro::Task<> replace(QList<ReadingReminderPlan> plans, std::function<bool()> isCurrent) = 0;
};
