#pragma once

#include "app/models/courses/course.h"
#include "app/models/courses/enrollment_status_response.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The rules of the lesson page's comments and of the panel shown when the server refuses the lesson.
namespace lessonAccess {

// The longest comment the page sends, in UTF-16 code units; the field takes no more and shows the count.
constexpr qsizetype kCommentLimit = 1000;
// "120 / 1000".
QString commentCount(qsizetype length);

// "Жаңа ғана" under a minute (and for a time ahead of now), then whole minutes, hours and days ago; from a week on
// the comment's own date as parsed, 2024-05-03.
QString formatCommentTime(const QDateTime &time, const QDateTime &now);
// The first moment after `now` at which formatCommentTime of one of `times` reads differently; none when every
// one already shows its date.
std::optional<QDateTime> nextCommentTimeChange(const QList<QDateTime> &times, const QDateTime &now);
// The avatar's letter: the name's first character in upper case, "?" for an empty name.
QString avatarLetter(const QString &userName);

// What the panel offers, the first case that holds.
enum class GateCase { HasAccess, Enrolled, Form, Closed, Guest };
GateCase gateCase(bool signedIn, const std::optional<EnrollmentStatusResponse> &status, bool enrollmentOpen);

// The status's own answer; without one, the course's window against `nowUtc` (both bounds open), closed without a
// course or without any bound.
bool isEnrollmentOpen(const std::optional<EnrollmentStatusResponse> &status, const std::optional<Course> &course,
    const QDateTime &nowUtc);

// The text under a closed enrolment: the status's message, else "Қазір тіркелу жабық".
QString closedText(const std::optional<EnrollmentStatusResponse> &status);

struct StatusChip {
    enum class Tone { Approved, Rejected, Pending };
    Tone tone = Tone::Pending;
    QString text;
};
StatusChip statusChip(std::optional<EnrollmentStatus> status);

// The window line from the status's bounds, else the course's; none without either. Dates in local time.
std::optional<QString> enrollmentWindowLine(
    const std::optional<EnrollmentStatusResponse> &status, const std::optional<Course> &course);
QString enrollmentWindowText(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);

} // namespace lessonAccess
