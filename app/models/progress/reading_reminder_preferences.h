#pragma once

#include "app/models/progress/reading_habit.h"

#include <QList>
#include <optional>

// One user's reading reminder settings and what the reminders learned: whether they are on, the minute the user
// chose (none: the learned one), the remembered sessions (oldest first, at most 90) and the last days on which the
// user read and on which a reminder was due.
struct ReadingReminderPreferences {
    bool enabled = true;
    std::optional<int> manualMinute {};
    QList<ReadingHabit> habits {};
    std::optional<QString> lastReadDay {};
    std::optional<QString> lastRemindedDay {};

    // Throws FormatError for a record that breaks its form: "manualMinute" neither a number nor null, "habits"
    // neither a list nor null or holding an unreadable habit, a day neither a text nor null. "enabled" is false
    // only when it is the boolean false; a manual minute is truncated and clamped to 0 ..= 1439.
    static ReadingReminderPreferences fromJson(const ordered_json &object);
    // All five keys, absent values as null.
    ordered_json toJson() const;

    bool operator==(const ReadingReminderPreferences &) const = default;
};
