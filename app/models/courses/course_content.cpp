#include "app/models/courses/course_content.h"

#include "app/models/courses/course_values.h"

using namespace course_values;

CourseContent CourseContent::fromJson(const ordered_json &object)
{
    CourseContent content;
    content.contentId = optionalText(object, "contentId").value_or(optionalText(object, "id").value_or(QString()));
    content.title = json::string(object, "title");
    content.orderIndex = int(json::integer(object, "orderIndex"));
    content.isPublished = json::boolean(object, "isPublished", true);
    content.contentType = optionalText(object, "contentType");
    content.uploadStatus = optionalText(object, "uploadStatus");
    content.vodStatus = optionalText(object, "vodStatus");
    content.videoUrl = optionalText(object, "videoUrl");
    content.audioUrl = optionalText(object, "audioUrl");
    return content;
}

bool CourseContent::isPlayable() const
{
    if (!uploadStatus && !vodStatus)
        return true;
    const auto completed = [](const std::optional<QString> &status) {
        return status && status->compare(u"completed", Qt::CaseInsensitive) == 0;
    };
    return completed(uploadStatus) || completed(vodStatus);
}
