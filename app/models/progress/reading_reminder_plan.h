#pragma once

#include <QDateTime>
#include <QString>

// One reading reminder to hand to the desktop: its notification id (715000 + the day offset), when it fires and
// which book of which user it suggests.
struct ReadingReminderPlan {
    int notificationId = 0;
    QDateTime at; // UTC
    QString ownerId;
    QString bookId;
    QString title;

    bool operator==(const ReadingReminderPlan &) const = default;
};
