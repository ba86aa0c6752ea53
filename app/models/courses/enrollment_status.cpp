/*
 * Maps the enrolment state to its wire word and back. Reading ignores case and falls back to
 * pending, so "Approved" gives approved and an empty text gives pending.
 */
#include "app/models/courses/enrollment_status.h"

using namespace Qt::StringLiterals;

namespace enrollment_status {

EnrollmentStatus fromString(const QString &text)
{
    const QString lower = text.toLower();
    if (lower == u"approved")
        return EnrollmentStatus::approved;
    if (lower == u"rejected")
        return EnrollmentStatus::rejected;
    return EnrollmentStatus::pending;
}

QString toString(EnrollmentStatus status)
{
    switch (status) {
    case EnrollmentStatus::approved:
        return u"approved"_s;
    case EnrollmentStatus::rejected:
        return u"rejected"_s;
    // Leaves the switch for the shared return below, which also covers a value outside the
    // enumerators.
    case EnrollmentStatus::pending:
        break;
    }
    return u"pending"_s;
}

} // namespace enrollment_status
