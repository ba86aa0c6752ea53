#include "app/models/courses/course_section.h"

#include "app/models/courses/course_values.h"

using namespace course_values;

CourseSection CourseSection::fromJson(const ordered_json &object)
{
    CourseSection section;
    section.sectionId = optionalText(object, "sectionId").value_or(optionalText(object, "id").value_or(QString()));
    section.title = json::string(object, "title");
    section.orderIndex = int(json::integer(object, "orderIndex"));
    section.isPublished = json::boolean(object, "isPublished");
    section.contents = optionalList<CourseContent>(object, "contents");
    return section;
}
