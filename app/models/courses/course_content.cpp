/*
 * Converts one lesson between JSON and its record, and derives from its two processing statuses
 * whether it can be played and which label to show. Reading goes through the strict readers, so
 * the first member of a wrong type ends it with an exception. The three URLs also pass through
 * Course::cleanUrl on the way in, while toJson writes the stored values as they are. Both status
 * methods look only at uploadStatus and vodStatus and treat a lesson with neither as ready.
 */
#include "app/models/courses/course_content.h"

#include "app/models/courses/course.h"
#include "app/models/courses/course_values.h"

using namespace course_values;
using namespace Qt::StringLiterals;

CourseContent CourseContent::fromJson(const ordered_json &object)
{
    CourseContent content;
    content.contentId = strictText(object, "contentId").value_or(QString());
    content.sectionId = strictText(object, "sectionId");
    content.title = strictText(object, "title").value_or(QString());
    content.description = strictText(object, "description");
    content.contentType = strictText(object, "contentType").value_or(kDefaultType);
    content.contentUrl = Course::cleanUrl(strictText(object, "contentUrl"));
    content.videoUrl = Course::cleanUrl(strictText(object, "videoUrl"));
    content.thumbnailUrl = Course::cleanUrl(strictText(object, "thumbnailUrl"));
    content.textContent = strictText(object, "textContent");
    content.mediaFileId = strictText(object, "mediaFileId");
    // The key is chosen by presence, not by whether its value is usable. A null duration beside
    // durationSec 90 gives 90, but a duration of -5 beside it gives none, and a duration of "90"
    // throws.
    const std::optional<int> seconds
        = member(object, "duration") ? strictInt(object, "duration") : strictInt(object, "durationSec");
    content.duration = seconds && *seconds >= 0 ? seconds : std::nullopt; // no length is negative
    content.orderIndex = strictInt(object, "orderIndex").value_or(0);
    content.isPublished = strictBool(object, "isPublished").value_or(true);
    content.isCompleted = strictBool(object, "isCompleted");
    content.uploadStatus = strictText(object, "uploadStatus");
    content.vodStatus = strictText(object, "vodStatus");
    return content;
}

ordered_json CourseContent::toJson() const
{
    ordered_json object = ordered_json::object();
    object["contentId"] = contentId;
    object["sectionId"] = orNull(sectionId);
    object["title"] = title;
    object["description"] = orNull(description);
    // A lesson built in code may have no type. It is written as the default here, so reading it
    // back gives "Video" rather than an unset type.
    object["contentType"] = contentType.value_or(kDefaultType);
    object["contentUrl"] = orNull(contentUrl);
    object["videoUrl"] = orNull(videoUrl);
    object["thumbnailUrl"] = orNull(thumbnailUrl);
    object["textContent"] = orNull(textContent);
    object["mediaFileId"] = orNull(mediaFileId);
    object["duration"] = orNull(duration);
    object["orderIndex"] = orderIndex;
    object["isPublished"] = isPublished;
    object["isCompleted"] = orNull(isCompleted);
    object["uploadStatus"] = orNull(uploadStatus);
    object["vodStatus"] = orNull(vodStatus);
    return object;
}

// One finished status is enough: uploadStatus "processing" with vodStatus "Completed" is playable,
// and "pending" alone is not. An empty text counts as a status that is present and not completed.
bool CourseContent::isPlayable() const
{
    if (!uploadStatus && !vodStatus)
        return true;
    const auto completed = [](const std::optional<QString> &status) {
        return status && status->compare(u"completed", Qt::CaseInsensitive) == 0;
    };
    return completed(uploadStatus) || completed(vodStatus);
}

QString CourseContent::uploadStatusText() const
{
    if (!uploadStatus && !vodStatus)
        return u"Дайын"_s;
    // The check above guarantees that one of the two is set, so reading vodStatus here is valid
    // when uploadStatus is absent. Lowering the case once lets the comparisons below be exact, so
    // "FAILED" matches "failed".
    const QString status = (uploadStatus ? *uploadStatus : *vodStatus).toLower();
    if (status == u"completed")
        return u"Дайын"_s;
    if (status == u"processing")
        return u"Өңделуде"_s;
    if (status == u"pending" || status == u"waiting")
        return u"Күтуде"_s;
    if (status == u"failed")
        return u"Сәтсіз"_s;
    // Reached by any other word, the empty text included.
    return u"Белгісіз"_s;
}
