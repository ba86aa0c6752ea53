/*
 * Reads the learner's enrolment state from a reply that may use either of two names for the
 * enrolled flag and for the status, and writes it back under one fixed set of names. The strict
 * readers throw on a mismatch, while absent flags become false and absent texts and dates stay
 * unset.
 */
#include "app/models/courses/enrollment_status_response.h"

#include "app/models/courses/course_values.h"

using namespace course_values;

EnrollmentStatusResponse EnrollmentStatusResponse::fromJson(const ordered_json &object)
{
    EnrollmentStatusResponse response;
    // isEnrolled wins whenever it is present and not null: false there beside a true hasEnrolled
    // gives false. A value of the wrong type under the chosen key throws and does not fall back to
    // the other.
    const std::string_view enrolledKey = member(object, "isEnrolled") ? "isEnrolled" : "hasEnrolled";
    response.hasEnrolled = strictBool(object, enrolledKey).value_or(false);
    response.hasAccess = strictBool(object, "hasAccess").value_or(false);
    const std::string_view statusKey = member(object, "enrollmentStatus") ? "enrollmentStatus" : "status";
    // An absent status stays unset, which differs from pending; a present but unknown word does
    // become pending.
    if (const std::optional<QString> status = strictText(object, statusKey))
        response.status = enrollment_status::fromString(*status);
    response.canEnroll = strictBool(object, "canEnroll").value_or(false);
    response.isEnrollmentOpen = strictBool(object, "isEnrollmentOpen").value_or(false);
    response.message = strictText(object, "message");
    response.enrolledAtUtc = strictTime(object, "enrolledAtUtc");
    response.reviewedAtUtc = strictTime(object, "reviewedAtUtc");
    response.enrollmentStartUtc = strictTime(object, "enrollmentStartUtc");
    response.enrollmentEndUtc = strictTime(object, "enrollmentEndUtc");
    return response;
}

// Writes the names that fromJson falls back to, hasEnrolled and status, so its output can be read
// again.
ordered_json EnrollmentStatusResponse::toJson() const
{
    ordered_json object = ordered_json::object();
    object["hasEnrolled"] = hasEnrolled;
    object["hasAccess"] = hasAccess;
    object["status"] = status ? ordered_json(enrollment_status::toString(*status)) : ordered_json(nullptr);
    object["canEnroll"] = canEnroll;
    object["isEnrollmentOpen"] = isEnrollmentOpen;
    object["message"] = orNull(message);
    object["enrolledAtUtc"] = orNull(enrolledAtUtc);
    object["reviewedAtUtc"] = orNull(reviewedAtUtc);
    object["enrollmentStartUtc"] = orNull(enrollmentStartUtc);
    object["enrollmentEndUtc"] = orNull(enrollmentEndUtc);
    return object;
}
