#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>
#include <string>

class Clock;

// Readers of course members shared by the course records. Keys are read exactly as written; a null member counts
// as absent. The lenient readers turn whatever arrived into the member's type or none; the strict ones throw
// std::runtime_error for a value of another JSON type, so that the whole record is refused.
namespace course_values {

// The member under exactly this key, or null when it is absent or JSON null.
inline const ordered_json *member(const ordered_json &object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// --- Lenient ---

// The value's text form: a string as it stands, anything else in its compact JSON form.
std::optional<QString> text(const ordered_json &object, std::string_view key);
// The text of the first key that is present.
std::optional<QString> textOfFirst(const ordered_json &object, std::initializer_list<std::string_view> keys);
// A JSON integer as it stands; anything else (absent and null as "0") by its text read as a decimal integer, so
// "12" gives 12 while 3.0, true or other words give none.
std::optional<int> number(const ordered_json &object, std::string_view key);
// A count or a length, as number() reads it; none when negative, which no count is.
std::optional<int> count(const ordered_json &object, std::string_view key);
// True only for the JSON value true.
bool isTrue(const ordered_json &object, std::string_view key);
// The first present key's text read as ISO-8601; none when absent or unreadable.
std::optional<QDateTime> timeOf(const ordered_json &object, std::initializer_list<std::string_view> keys);

// --- Strict ---

[[noreturn]] void wrongType(std::string_view key, const char *expected);
std::optional<QString> strictText(const ordered_json &object, std::string_view key);
std::optional<qint64> strictInteger(const ordered_json &object, std::string_view key);
std::optional<int> strictInt(const ordered_json &object, std::string_view key);
std::optional<bool> strictBool(const ordered_json &object, std::string_view key);
// A string in ISO-8601 form; any other value or an unreadable text throws.
std::optional<QDateTime> strictTime(const ordered_json &object, std::string_view key);

// A course's sections, or a section's lessons, past this many are not read: a course of 100,000 lessons held the
// UI thread for minutes as its page drew them.
inline constexpr qsizetype kMaxListItems = 500;

// An array of objects, each read by T::fromJson, its first kMaxListItems only; none when absent; anything else
// throws.
template<typename T>
std::optional<QList<T>> strictList(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_array())
        wrongType(key, "an array");
    QList<T> items;
    for (const ordered_json &item : *value) {
        if (items.size() == kMaxListItems)
            break;
        if (!item.is_object())
            wrongType(key, "an array of objects");
        items.append(T::fromJson(item));
    }
    return items;
}

// --- Writing ---

ordered_json orNull(const std::optional<QString> &value);
ordered_json orNull(const std::optional<int> &value);
ordered_json orNull(const std::optional<bool> &value);
ordered_json orNull(const std::optional<double> &value);
ordered_json orNull(const std::optional<QDateTime> &value);

template<typename T>
ordered_json listOrNull(const std::optional<QList<T>> &items)
{
    if (!items)
        return nullptr;
    ordered_json list = ordered_json::array();
    for (const T &item : *items)
        list.push_back(item.toJson());
    return list;
}

} // namespace course_values
