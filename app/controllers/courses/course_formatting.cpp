/*
 * Turns course records into what the course screens display: short texts, a play order and a
 * picture address. The functions keep no state, so no order of calls matters. Missing optional
 * fields are treated like empty ones, which lets a caller pass a sparsely filled course without
 * checking it first. The private helpers hold the shared steps, so both picture functions and both
 * halves of the playlist follow one rule.
 */
#include "app/controllers/courses/course_formatting.h"

#include "app/controllers/courses/course_texts.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace CourseFormatting {

QString duration(int minutes)
{
    // Under an hour only minutes are shown, so 0 gives "0分钟"; 125 splits into 2 and 5 and gives
    // "2小时5分钟".
    if (minutes < 60)
        return QString::number(minutes) + u"分钟"_s;
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    if (rest == 0)
        return QString::number(hours) + u"小时"_s;
    return QString::number(hours) + u"小时"_s + QString::number(rest) + u"分钟"_s;
}

QString summary(const Course &course)
{
    QStringList parts;
    // A count of zero is left out like a missing one, and the dereference is reached only when a
    // value is present.
    if (course.lessonCount.value_or(0) > 0)
        parts << QString::number(*course.lessonCount) + u"课时"_s;
    if (course.duration.value_or(0) > 0)
        parts << duration(*course.duration);
    if (!course.instructorName.value_or(QString()).isEmpty())
        parts << *course.instructorName;
    return parts.isEmpty() ? CourseTexts::summaryFallback : parts.join(u" • "_s);
}

QString commentDate(const QDateTime &createdAt, const QDateTime &nowLocal)
{
    // Whole units truncated toward zero, so a time in the future counts as under a minute.
    const qint64 seconds = createdAt.secsTo(nowLocal);
    // 30 days and 23 hours truncate to 30 and still read as days; the date takes over at 31 full
    // days.
    const qint64 days = seconds / 86400;
    if (days <= 30) {
        if (days > 0)
            return QString::number(days) + CourseTexts::daysAgo;
        if (seconds / 3600 > 0)
            return QString::number(seconds / 3600) + CourseTexts::hoursAgo;
        if (seconds / 60 < 1)
            return CourseTexts::justNow;
        return QString::number(seconds / 60) + CourseTexts::minutesAgo;
    }
    // The date as the server wrote it: moved to local time it could fall on the day before or after.
    return createdAt.date().toString(u"yyyy-MM-dd"_s);
}

QString windowTime(const QDateTime &time)
{
    return time.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

namespace {

template<typename T>
QList<T> byOrder(QList<T> items)
{
    // Stable, so items sharing an orderIndex keep the order they came in. The list was taken by
    // value, which leaves the course record unsorted.
    std::stable_sort(items.begin(), items.end(), [](const T &a, const T &b) { return a.orderIndex < b.orderIndex; });
    return items;
}

void appendPlayable(QList<CourseContent> &playlist, const QList<CourseContent> &contents)
{
    for (const CourseContent &content : byOrder(contents)) {
        if (content.isPublished && content.isPlayable())
            playlist << content;
    }
}

std::optional<QString> firstPicture(const std::optional<QString> &first, const std::optional<QString> &second)
{
    // An empty string counts as absent, so a course with an empty thumbnail still gets its cover.
    const std::optional<QString> chosen = first && !first->isEmpty() ? first : second;
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    return Course::cleanUrl(chosen);
}

} // namespace

QList<CourseContent> playablePlaylist(const std::optional<Course> &course)
{
    QList<CourseContent> playlist;
    if (!course)
        return playlist;
    appendPlayable(playlist, course->standaloneContents.value_or(QList<CourseContent>()));
    for (const CourseSection &section : byOrder(course->sections.value_or(QList<CourseSection>())))
        appendPlayable(playlist, section.contents.value_or(QList<CourseContent>()));
    return playlist;
}

std::optional<QString> listPicture(const Course &course)
{
    return firstPicture(course.thumbnailUrl, course.coverUrl);
}

std::optional<QString> coverPicture(const Course &course)
{
    return firstPicture(course.coverUrl, course.thumbnailUrl);
}

} // namespace CourseFormatting
