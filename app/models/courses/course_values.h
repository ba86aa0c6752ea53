#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Readers of course members shared by the course records.
namespace course_values {

inline std::optional<QString> optionalText(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = json::find(object, key);
    return value ? json::toString(*value) : std::nullopt;
}

inline std::optional<QDateTime> optionalTime(const ordered_json &object, std::string_view key)
{
    const std::optional<QString> text = optionalText(object, key);
    return text ? json::parseIsoTime(*text) : std::nullopt;
}

// The objects of a list member, each read by T::fromJson; none when the member is absent or no list.
template<typename T>
std::optional<QList<T>> optionalList(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = json::find(object, key);
    if (!value || !value->is_array())
        return std::nullopt;
    QList<T> items;
    for (const ordered_json &item : *value)
        if (item.is_object())
            items.append(T::fromJson(item));
    return items;
}

} // namespace course_values
