#include "app/models/courses/course.h"

#include "app/models/courses/course_values.h"

using namespace course_values;

Course Course::fromJson(const ordered_json &object)
{
    Course course;
    course.courseId = optionalText(object, "courseId").value_or(optionalText(object, "id").value_or(QString()));
    course.title = json::string(object, "title");
    course.description = json::string(object, "description");
    course.shortDescription = json::string(object, "shortDescription");
    course.thumbnailUrl = optionalText(object, "thumbnailUrl");
    course.coverUrl = optionalText(object, "coverUrl");
    course.instructorName = optionalText(object, "instructorName");
    course.categoryId = optionalText(object, "categoryId");
    course.categoryName = optionalText(object, "categoryName");
    if (const ordered_json *count = json::find(object, "lessonCount"))
        if (const std::optional<qint64> value = json::toInt(*count))
            course.lessonCount = int(*value);
    course.createdAt = optionalTime(object, "createdAt");
    course.updatedAt = optionalTime(object, "updatedAt");
    course.sections = optionalList<CourseSection>(object, "sections");
    course.standaloneContents = optionalList<CourseContent>(object, "standaloneContents");
    return course;
}
