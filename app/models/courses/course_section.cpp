#include "app/models/courses/course_section.h"

CourseSection CourseSection::fromJson(const ordered_json &object)
{
    CourseSection section;
    if (!object.is_object())
        return section;
    section.title = json::string(object, "title").trimmed();
    section.orderIndex = json::integer(object, "orderIndex");
    if (const ordered_json *list = json::find(object, "contents"); list && list->is_array()) {
        QList<CourseContent> contents;
        for (const ordered_json &item : *list)
            if (item.is_object())
                contents.append(CourseContent::fromJson(item));
        section.contents = contents;
    }
    return section;
}
