#pragma once

#include "app/utils/json/json.h"

#include <QtGlobal>
#include <optional>

// The numbers behind the profile tab: the learner's courses and books, the books in progress, the server's likes
// and favourites, and the AI assistant's daily quota. Kept as JSON in the key-value store between runs.
struct ProfileOverview {
    qint64 purchasedCourseCount = 0;
    qint64 purchasedBookCount = 0;
    qint64 readingBookCount = 0;
    qint64 likedCount = 0;
    qint64 favoritedCount = 0;
    std::optional<qint64> deepSeekLimit {};
    std::optional<qint64> deepSeekRemaining {};
    std::optional<ordered_json> deepSeekRaw {};

    bool operator==(const ProfileOverview &) const = default;

    // Each number under its camelCase key, else (absent or null) under its snake_case twin.
    static ProfileOverview fromJson(const ordered_json &json);
    // The eight keys in the stored order, absent quota values as null.
    ordered_json toJson() const;

private:
    static qint64 parseInt(const ordered_json *value);
    static std::optional<qint64> parseNullableInt(const ordered_json *value);
};
