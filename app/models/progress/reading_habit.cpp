/*
 * Converts one remembered session to and from JSON, strict about field types but forgiving about
 * the minute's range. The first bad field throws, so the caller gets a complete habit or none.
 */
#include "app/models/progress/reading_habit.h"

#include "app/utils/errors/format_error.h"

#include <algorithm>
#include <cmath>

namespace {

// A missing key and a value of another type end in the same error, which names the key.
QString habitText(const ordered_json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        throw FormatError(std::string("a reading habit's ") + key + " is not a text");
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

int clampedDayMinute(const ordered_json &number)
{
    // The clamp runs on the double, before the cast, because casting NaN or an out-of-range value
    // to int is undefined. So 75.9 gives 75, -3 gives 0 and 2000 gives 1439.
    const double value = std::trunc(number.get<double>());
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, 0.0, 1439.0));
}

ReadingHabit ReadingHabit::fromJson(const ordered_json &object)
{
    if (!object.is_object())
        throw FormatError("a reading habit is not an object");
    ReadingHabit habit;
    habit.id = habitText(object, "id");
    const std::optional<QDateTime> at = json::parseIsoTime(habitText(object, "at"));
    if (!at)
        throw FormatError("a reading habit's time does not read");
    habit.at = at->toUTC();
    const auto minute = object.find("minute");
    if (minute == object.end() || !minute->is_number())
        throw FormatError("a reading habit's minute is not a number");
    habit.minute = clampedDayMinute(*minute);
    habit.day = habitText(object, "day");
    return habit;
}

ordered_json ReadingHabit::toJson() const
{
    ordered_json object = ordered_json::object();
    object["id"] = id;
    object["at"] = json::formatIsoUtc(at);
    object["minute"] = minute;
    object["day"] = day;
    return object;
}
