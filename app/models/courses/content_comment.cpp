/*
 * Maps a lesson comment between the server's JSON and ContentComment, using the same member names
 * in both directions. The course_values helpers do the conversion, while the fallbacks for missing
 * members are chosen here. The current time comes from the clock passed in, so the caller decides
 * what "now" is.
 */
#include "app/models/courses/content_comment.h"

#include "app/models/courses/course_values.h"
#include "app/utils/async/clock.h"

using namespace course_values;

ContentComment ContentComment::fromJson(const ordered_json &object, const Clock &clock)
{
    ContentComment comment;
    comment.commentId = text(object, "commentId").value_or(QString());
    comment.contentId = text(object, "contentId").value_or(QString());
    comment.userId = text(object, "userId").value_or(QString());
    // The fallback is stored like a real name, so toJson writes it out and a later read cannot
    // tell the two apart.
    comment.userName = text(object, "userName").value_or(kUnknownUserName);
    comment.userAvatar = text(object, "userAvatar");
    comment.content = text(object, "content").value_or(QString());
    comment.rating = number(object, "rating");
    // The clock is asked even when the time is present, since value_or evaluates its argument
    // first. Without a creation time, two reads of the same reply can differ and compare unequal.
    comment.createdAt = timeOf(object, {"createdAt"}).value_or(clock.nowLocal());
    // Unlike the creation time, this one stays empty when missing, as does moderatedAt.
    comment.updatedAt = timeOf(object, {"updatedAt"});
    comment.likeCount = count(object, "likeCount");
    comment.isLiked = isTrue(object, "isLiked");
    comment.courseId = text(object, "courseId");
    comment.courseTitle = text(object, "courseTitle");
    comment.contentTitle = text(object, "contentTitle");
    comment.instructorId = text(object, "instructorId");
    comment.instructorName = text(object, "instructorName");
    // A comment that comes without a status counts as approved.
    comment.moderationStatus = text(object, "moderationStatus").value_or(kDefaultModerationStatus);
    comment.moderatorNote = text(object, "moderatorNote");
    comment.moderatedAt = timeOf(object, {"moderatedAt"});
    comment.isQuestion = isTrue(object, "isQuestion");
    return comment;
}

ordered_json ContentComment::toJson() const
{
    ordered_json object = ordered_json::object();
    object["commentId"] = commentId;
    object["contentId"] = contentId;
    object["userId"] = userId;
    object["userName"] = userName;
    object["userAvatar"] = orNull(userAvatar);
    object["content"] = content;
    object["rating"] = orNull(rating);
    // The creation time is not optional, so it is formatted directly; the optional times go
    // through orNull.
    object["createdAt"] = json::formatIsoUtc(createdAt);
    object["updatedAt"] = orNull(updatedAt);
    object["likeCount"] = orNull(likeCount);
    object["isLiked"] = isLiked;
    object["courseId"] = orNull(courseId);
    object["courseTitle"] = orNull(courseTitle);
    object["contentTitle"] = orNull(contentTitle);
    object["instructorId"] = orNull(instructorId);
    object["instructorName"] = orNull(instructorName);
    object["moderationStatus"] = moderationStatus;
    object["moderatorNote"] = orNull(moderatorNote);
    object["moderatedAt"] = orNull(moderatedAt);
    object["isQuestion"] = isQuestion;
    return object;
}
