#pragma once

#include "app/services/progress/reading_reminder_notifications.h"
#include "app/utils/async/clock.h"

#include <chrono>

// The reminders' device in memory: the permission answers, every replacement handed to it (cut where is-current
// turned false), and an optional wait on the clock before each replacement ends.
class FakeReadingReminderDevice final : public ReadingReminderNotifications {
public:
    explicit FakeReadingReminderDevice(Clock &clock)
        : m_clock(clock)
    {
    }

    QCoro::Task<bool> allowed() override
    {
        ++allowedAsked;
        co_return permission;
    }
    QCoro::Task<bool> requestPermission() override { co_return grant; }
    QCoro::Task<> replace(QList<ReadingReminderPlan> plans, std::function<bool()> isCurrent) override
    {
        co_await m_clock.delay(replaceTakes);
        QList<ReadingReminderPlan> sent;
        for (const ReadingReminderPlan &plan : plans) {
            if (!isCurrent())
                break;
            sent.append(plan);
        }
        replaced.append(sent);
    }

    bool permission = true;
    bool grant = true;
    std::chrono::milliseconds replaceTakes {0};
    int allowedAsked = 0;
    QList<QList<ReadingReminderPlan>> replaced;

private:
    Clock &m_clock;
};
