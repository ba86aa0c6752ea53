#pragma once

#include "app/models/progress/reading_habit.h"
#include "app/models/progress/reading_reminder_plan.h"
#include "app/models/progress/reading_reminder_preferences.h"

#include <QDateTime>
#include <QList>
#include <QString>

// When to remind a reader to read: the minute of the day learned from their recent sessions and one reminder a
// day for the next 30 days. Pure functions; times of day are the wall-clock times of the given date-times' zone.

inline constexpr int kReadingReminderFirstId = 715000;
inline constexpr int kReadingReminderDays = 30;
// 20:00, when the sessions teach nothing.
inline constexpr int kDefaultReadingMinute = 1200;

// The local date as "2025-03-07" (the year unpadded).
QString readingLocalDay(const QDateTime &local);

// The usual starting minute (a multiple of 15) of the sessions of the last four weeks, weighted towards the
// newer ones; 1200 when they cover three days or fewer of one cluster.
int learnedReadingMinute(const QList<ReadingHabit> &habits, const QDateTime &now);

// One reminder a day at the chosen or learned minute, in the order of the day offset (0 is today). The candidates
// come from now's calendar fields in now's zone, so a reminder keeps its wall-clock time across a change of
// daylight-saving time. Today is skipped once the user has read or been reminded today, and a time less than a
// minute ahead is skipped. Nothing when reminders are off or the owner or book is blank.
QList<ReadingReminderPlan> planReadingReminders(const QString &bookId, const QString &bookTitle, const QDateTime &now,
    const QString &ownerId, const ReadingReminderPreferences &preferences);
