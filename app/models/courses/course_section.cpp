/*
 * Converts a course section between JSON and its record, handing each lesson to CourseContent
 * through the shared list helpers. A lesson that fails to read throws through this fromJson too,
 * so one bad lesson refuses the section.
 */
#include "app/models/courses/course_section.h"

#include "app/models/courses/course_values.h"

using namespace course_values;

CourseSection CourseSection::fromJson(const ordered_json &object)
{
    CourseSection section;
    section.sectionId = strictText(object, "sectionId").value_or(QString());
    section.courseId = strictText(object, "courseId").value_or(QString());
    section.title = strictText(object, "title").value_or(QString());
    section.description = strictText(object, "description");
    section.orderIndex = strictInt(object, "orderIndex").value_or(0);
    // A section that does not say is unpublished, the opposite of the default for a lesson.
    section.isPublished = strictBool(object, "isPublished").value_or(false);
    // An absent list stays unset and is written back as null, while an empty array stays an empty
    // list. Of 600 lessons the first 500 are kept, so toJson writes 500 as well.
    section.contents = strictList<CourseContent>(object, "contents");
    return section;
}

ordered_json CourseSection::toJson() const
{
    ordered_json object = ordered_json::object();
    object["sectionId"] = sectionId;
    object["courseId"] = courseId;
    object["title"] = title;
    object["description"] = orNull(description);
    object["orderIndex"] = orderIndex;
    object["isPublished"] = isPublished;
    object["contents"] = listOrNull(contents);
    return object;
}
