/*
 * Reads and writes one user's reminder record, treating a missing key and an explicit null alike.
 * Habits and the manual minute go through the reading habit code, so both minutes obey the same
 * limits. Any FormatError leaves fromJson at once, and no partly read record is returned.
 */
#include "app/models/progress/reading_reminder_preferences.h"

#include "app/utils/errors/format_error.h"

namespace {

// Returns a reference into the object, or to one shared null when the key is absent. The null is
// static so that the reference outlives the call; the object must outlive the result too.
const ordered_json &reminderMember(const ordered_json &object, const char *key)
{
    static const ordered_json none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

std::optional<QString> reminderDay(const ordered_json &object, const char *key)
{
    const ordered_json &value = reminderMember(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throw FormatError(std::string("a reminder record's ") + key + " is not a text");
    return QString::fromStdString(value.get<std::string>());
}

ordered_json optionalText(const std::optional<QString> &text)
{
    // A default-constructed JSON value is null, which reminderDay reads back as no day.
    return text ? ordered_json(*text) : ordered_json();
}

} // namespace

ReadingReminderPreferences ReadingReminderPreferences::fromJson(const ordered_json &object)
{
    if (!object.is_object())
        throw FormatError("a reminder record is not an object");
    ReadingReminderPreferences preferences;
    const ordered_json &enabled = reminderMember(object, "enabled");
    // Reminders stay on unless the value is exactly the boolean false: a missing key, null, 0 or
    // the text "false" all give true.
    preferences.enabled = !(enabled.is_boolean() && !enabled.get<bool>());
    const ordered_json &manual = reminderMember(object, "manualMinute");
    if (!manual.is_null() && !manual.is_number())
        throw FormatError("a reminder record's manualMinute is not a number");
    if (manual.is_number())
        preferences.manualMinute = clampedDayMinute(manual);
    const ordered_json &habits = reminderMember(object, "habits");
    if (!habits.is_null() && !habits.is_array())
        throw FormatError("a reminder record's habits are not a list");
    if (habits.is_array()) {
        // One unreadable habit throws out of the loop and rejects the whole record. Stored order
        // is kept, and the list is not shortened here.
        for (const ordered_json &habit : habits)
            preferences.habits.append(ReadingHabit::fromJson(habit));
    }
    preferences.lastRemindedDay = reminderDay(object, "lastRemindedDay");
    preferences.lastReadDay = reminderDay(object, "lastReadDay");
    return preferences;
}

ordered_json ReadingReminderPreferences::toJson() const
{
    ordered_json object = ordered_json::object();
    object["enabled"] = enabled;
    object["manualMinute"] = manualMinute ? ordered_json(*manualMinute) : ordered_json();
    ordered_json list = ordered_json::array();
    for (const ReadingHabit &habit : habits)
        list.push_back(habit.toJson());
    object["habits"] = std::move(list);
    object["lastRemindedDay"] = optionalText(lastRemindedDay);
    object["lastReadDay"] = optionalText(lastReadDay);
    return object;
}
