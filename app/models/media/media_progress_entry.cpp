/*
 * Converts media progress entries between their JSON form and the struct. Reading fills gaps with
 * defaults and forces numbers into range, so an old or damaged entry still loads; a thumbnail of
 * the wrong type is the one member checked here that throws. Writing puts out every key in a fixed
 * order.
 */
#include "app/models/media/media_progress_entry.h"

#include "app/models/articles/article_values.h"

#include <QTimeZone>
#include <algorithm>
#include <stdexcept>

namespace {

// The fallback serves only an absent or null member. A blank contentType therefore reads as empty,
// not as "video".
QString entryText(const ordered_json &object, std::string_view key, const QString &fallback = {})
{
    const ordered_json *value = json::find(object, key);
    if (value == nullptr || value->is_null())
        return fallback;
    return articleValues::textOf(*value).value_or(QString()).trimmed();
}

// Integers as they stand, reals to the nearest integer, decimal texts; anything else 0.
qint64 entryInteger(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = json::find(object, key);
    // Booleans are turned away here, before the conversion to a number.
    if (value == nullptr || value->is_null() || value->is_boolean())
        return 0;
    return articleValues::roundedInteger(*value).value_or(0);
}

} // namespace

MediaProgressEntry MediaProgressEntry::fromJson(const ordered_json &object)
{
    MediaProgressEntry entry;
    entry.courseId = entryText(object, "courseId");
    entry.contentId = entryText(object, "contentId");
    entry.contentTitle = entryText(object, "contentTitle");
    entry.courseTitle = entryText(object, "courseTitle");
    entry.contentType = entryText(object, "contentType", QStringLiteral("video"));
    if (const ordered_json *thumbnail = json::find(object, "thumbnailUrl"); thumbnail && !thumbnail->is_null()) {
        if (!thumbnail->is_string())
            throw std::invalid_argument("thumbnailUrl is not text");
        entry.thumbnailUrl = QString::fromStdString(thumbnail->get<std::string>()).trimmed();
    }
    // A percent of 90 or more completes the entry below, even when "isCompleted" is false: 95 with
    // false reads as completed, and 120 is stored as 100 and completed.
    const qint64 percent = entryInteger(object, "progressPercent");
    entry.progressPercent = std::clamp<qint64>(percent, 0, 100);
    entry.positionSeconds = std::clamp<qint64>(entryInteger(object, "positionSeconds"), 0, kMaxSeconds);
    entry.durationSeconds = std::clamp<qint64>(entryInteger(object, "durationSeconds"), 0, kMaxSeconds);
    const QString updated = entryText(object, "updatedAtUtc");
    const std::optional<QDateTime> parsed = updated.isEmpty() ? std::nullopt : json::parseIsoTime(updated);
    // A missing or unreadable time becomes the start of 1970 in UTC, so the entry still has a
    // valid time and compares as older than any recent one.
    entry.updatedAtUtc = parsed ? *parsed : QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    const ordered_json *completed = json::find(object, "isCompleted");
    entry.isCompleted = (completed != nullptr && completed->is_boolean() && completed->get<bool>()) || percent >= 90;
    return entry;
}

ordered_json MediaProgressEntry::toJson() const
{
    ordered_json object = ordered_json::object();
    object["courseId"] = courseId.toStdString();
    object["courseTitle"] = courseTitle.toStdString();
    object["contentId"] = contentId.toStdString();
    object["contentTitle"] = contentTitle.toStdString();
    object["contentType"] = contentType.toStdString();
    // Null rather than a missing key; fromJson reads null back as no thumbnail.
    object["thumbnailUrl"] = thumbnailUrl ? ordered_json(thumbnailUrl->toStdString()) : ordered_json(nullptr);
    object["progressPercent"] = progressPercent;
    object["positionSeconds"] = positionSeconds;
    object["durationSeconds"] = durationSeconds;
    object["updatedAtUtc"] = json::formatIsoUtc(updatedAtUtc).toStdString();
    object["isCompleted"] = isCompleted;
    return object;
}
