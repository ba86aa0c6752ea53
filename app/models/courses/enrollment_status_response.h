#pragma once

#include "app/models/courses/enrollment_status.h"
#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The signed-in learner's enrolment state in one course. Read strictly: a member of another JSON type, or a date
// that is not ISO-8601, refuses the record.
struct EnrollmentStatusResponse {
    bool hasEnrolled = false;
    // The server lets the learner open the course's lessons.
    bool hasAccess = false;
    std::optional<EnrollmentStatus> status {};
    bool canEnroll = false;
    bool isEnrollmentOpen = false;
    std::optional<QString> message {};
    std::optional<QDateTime> enrolledAtUtc {};
    std::optional<QDateTime> reviewedAtUtc {};
    std::optional<QDateTime> enrollmentStartUtc {};
    std::optional<QDateTime> enrollmentEndUtc {};

    static EnrollmentStatusResponse fromJson(const ordered_json &object);
    ordered_json toJson() const;

    bool operator==(const EnrollmentStatusResponse &) const = default;
};
