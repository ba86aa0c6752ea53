#pragma once

#include "app/models/courses/course.h"
#include "app/models/courses/course_content.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The texts and lists the course screens derive from the records.
namespace CourseFormatting {

// Minutes as hours and minutes in the catalogue's units: 45 → "45分钟", 120 → "2小时", 90 → "1小时30分钟".
QString duration(int minutes);
// Lessons, duration and instructor joined by " • ", "课程详情" when none is known.
QString summary(const Course &course);
// How long ago a comment was written, "Жаңа ғана" for under a minute or a future time, its date past 30 days.
QString commentDate(const QDateTime &createdAt, const QDateTime &nowLocal);
// "yyyy-MM-dd HH:mm" in local time.
QString windowTime(const QDateTime &time);
// The published, playable lessons: standalone ones by order, then each section's by order.
QList<CourseContent> playablePlaylist(const std::optional<Course> &course);
// The list card's picture: the thumbnail, else the cover, cleaned and absolute; none when neither is usable.
std::optional<QString> listPicture(const Course &course);
// The header's picture: the cover, else the thumbnail.
std::optional<QString> coverPicture(const Course &course);

} // namespace CourseFormatting
