#include "app/models/courses/course.h"

Course Course::fromJson(const ordered_json &object)
{
    Course course;
    if (!object.is_object())
        return course;
    if (const ordered_json *id = json::findAny(object, {"courseId", "CourseId", "course_id", "id", "Id"}))
        course.courseId = json::toString(*id).value_or(QString()).trimmed();
    course.title = json::string(object, "title").trimmed();
    course.thumbnailUrl = json::string(object, "thumbnailUrl").trimmed();
    course.coverUrl = json::string(object, "coverUrl").trimmed();
    if (const ordered_json *list = json::find(object, "standaloneContents"); list && list->is_array()) {
        QList<CourseContent> contents;
        for (const ordered_json &item : *list)
            if (item.is_object())
                contents.append(CourseContent::fromJson(item));
        course.standaloneContents = contents;
    }
    if (const ordered_json *list = json::find(object, "sections"); list && list->is_array()) {
        QList<CourseSection> sections;
        for (const ordered_json &item : *list)
            if (item.is_object())
                sections.append(CourseSection::fromJson(item));
        course.sections = sections;
    }
    return course;
}
