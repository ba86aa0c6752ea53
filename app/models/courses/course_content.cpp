#include "app/models/courses/course_content.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> optionalText(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = json::find(object, key);
    return value ? json::toString(*value) : std::nullopt;
}

} // namespace

CourseContent CourseContent::fromJson(const ordered_json &object)
{
    CourseContent content;
    if (!object.is_object())
        return content;
    if (const ordered_json *id = json::findAny(object, {"contentId", "ContentId", "content_id", "id", "Id"}))
        content.contentId = json::toString(*id).value_or(QString()).trimmed();
    content.title = json::string(object, "title").trimmed();
    content.contentType = json::string(object, "contentType").trimmed();
    content.orderIndex = json::integer(object, "orderIndex");
    content.isPublished = json::boolean(object, "isPublished");
    content.uploadStatus = optionalText(object, "uploadStatus");
    content.videoProcessingStatus = optionalText(object, "videoProcessingStatus");
    return content;
}

bool CourseContent::isPlayable() const
{
    if (!uploadStatus && !videoProcessingStatus)
        return true;
    const auto completed = [](const std::optional<QString> &state) {
        return state && state->trimmed().compare(u"completed"_s, Qt::CaseInsensitive) == 0;
    };
    return completed(uploadStatus) || completed(videoProcessingStatus);
}
