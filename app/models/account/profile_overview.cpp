/*
 * Converts the profile numbers from JSON and back. Reading finds each number under either key
 * spelling and accepts integers, reals and numeric texts; an unreadable count becomes 0, while an
 * unreadable quota stays absent. Writing uses the camelCase keys, which reading tries first, so
 * stored values load again.
 */
#include "app/models/account/profile_overview.h"

#include <QString>
#include <cmath>

namespace {

// The value under the camelCase key, or under the snake_case twin when the first is absent or null.
const ordered_json *overviewField(const ordered_json &json, std::string_view camel, std::string_view snake)
{
    const ordered_json *value = json::find(json, camel);
    // Only absence or null leads to the twin: an unreadable text here still wins, and the number
    // then counts as missing.
    if (value && !value->is_null())
        return value;
    return json::find(json, snake);
}

// Integers as they are, reals rounded half away from zero, texts trimmed and read as decimal integers.
std::optional<qint64> overviewNumber(const ordered_json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        const double real = value->get<double>();
        // NaN and infinity have no integer value, and converting them would be undefined.
        if (!std::isfinite(real))
            return std::nullopt;
        // 2.5 becomes 3 and -2.5 becomes -3.
        return qint64(std::round(real));
    }
    if (value->is_string()) {
        bool ok = false;
        // " 42 " gives 42; "4.5", an empty text or a number beyond 64 bits clears ok and counts as
        // missing.
        const qint64 parsed = QString::fromStdString(value->get<std::string>()).trimmed().toLongLong(&ok, 10);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

ordered_json nullable(const std::optional<qint64> &value)
{
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

} // namespace

qint64 ProfileOverview::parseInt(const ordered_json *value)
{
    return overviewNumber(value).value_or(0);
}

std::optional<qint64> ProfileOverview::parseNullableInt(const ordered_json *value)
{
    // Keeps an unreported quota apart from a quota of 0, which parseInt() would not.
    return overviewNumber(value);
}

ProfileOverview ProfileOverview::fromJson(const ordered_json &json)
{
    ProfileOverview overview;
    // Anything but an object gives the defaults: zero counts and no quota.
    if (!json.is_object())
        return overview;
    overview.purchasedCourseCount = parseInt(overviewField(json, "purchasedCourseCount", "purchased_course_count"));
    overview.purchasedBookCount = parseInt(overviewField(json, "purchasedBookCount", "purchased_book_count"));
    overview.readingBookCount = parseInt(overviewField(json, "readingBookCount", "reading_book_count"));
    overview.likedCount = parseInt(overviewField(json, "likedCount", "liked_count"));
    overview.favoritedCount = parseInt(overviewField(json, "favoritedCount", "favorited_count"));
    overview.deepSeekLimit = parseNullableInt(overviewField(json, "deepSeekLimit", "deep_seek_limit"));
    overview.deepSeekRemaining = parseNullableInt(overviewField(json, "deepSeekRemaining", "deep_seek_remaining"));
    const ordered_json *raw = json::find(json, "deepSeekRaw");
    // Looked up under the one spelling and kept only as an object; other kinds leave it unset.
    if (raw && raw->is_object())
        overview.deepSeekRaw = *raw;
    return overview;
}

ordered_json ProfileOverview::toJson() const
{
    // ordered_json keeps insertion order, so the order of these assignments is the stored order.
    ordered_json json = ordered_json::object();
    json["purchasedCourseCount"] = purchasedCourseCount;
    json["purchasedBookCount"] = purchasedBookCount;
    json["readingBookCount"] = readingBookCount;
    json["likedCount"] = likedCount;
    json["favoritedCount"] = favoritedCount;
    json["deepSeekLimit"] = nullable(deepSeekLimit);
    json["deepSeekRemaining"] = nullable(deepSeekRemaining);
    json["deepSeekRaw"] = deepSeekRaw ? *deepSeekRaw : ordered_json(nullptr);
    return json;
}
