#pragma once

#include <QString>

// Where the learner's enrolment in a course stands.
enum class EnrollmentStatus { pending, approved, rejected };

namespace enrollment_status {

// Any case; a word other than the three is pending.
EnrollmentStatus fromString(const QString &text);
QString toString(EnrollmentStatus status);

} // namespace enrollment_status
