/*
 * Reads one course comment from JSON and writes it back through the shared strict readers and the
 * null writer. Any strict reader that meets a wrong type throws out of fromJson, so no half-filled
 * comment reaches the caller. Missing required members turn into 0 or empty text, while avatar and
 * rating stay unset and are written back as null.
 */
#include "app/models/courses/course_comment.h"

#include "app/models/courses/course_values.h"
#include "app/utils/async/clock.h"

using namespace course_values;

CourseComment CourseComment::fromJson(const ordered_json &object, const Clock &clock)
{
    CourseComment comment;
    comment.commentId = strictInteger(object, "commentId").value_or(0);
    comment.courseId = strictText(object, "courseId").value_or(QString());
    comment.userId = strictText(object, "userId").value_or(QString());
    comment.userName = strictText(object, "userName").value_or(QString());
    comment.userAvatar = strictText(object, "userAvatar");
    comment.content = strictText(object, "content").value_or(QString());
    comment.rating = strictInt(object, "rating");
    // The argument of value_or is evaluated before the call, so the clock is asked even when the
    // reply carries a time.
    comment.createdAt = strictTime(object, "createdAt").value_or(clock.nowLocal());
    return comment;
}

ordered_json CourseComment::toJson() const
{
    ordered_json object = ordered_json::object();
    object["commentId"] = commentId;
    object["courseId"] = courseId;
    object["userId"] = userId;
    object["userName"] = userName;
    object["userAvatar"] = orNull(userAvatar);
    object["content"] = content;
    object["rating"] = orNull(rating);
    // Written in UTC, also when fromJson filled the time from the local clock.
    object["createdAt"] = json::formatIsoUtc(createdAt);
    return object;
}
