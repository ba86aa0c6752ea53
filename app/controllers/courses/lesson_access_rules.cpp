/*
 * Decides what the lesson page says about comments and about a learner's right to enter a lesson.
 * The functions are free of state and take the current time as an argument, so the same input
 * gives the same answer whenever they run. For access, the server's enrolment status is consulted
 * before the course record. For comments, the age text and the moment of its next change are
 * computed by two functions that must keep the same thresholds.
 */
#include "app/controllers/courses/lesson_access_rules.h"

#include "app/controllers/courses/course_failure_text.h"
#include "app/controllers/courses/lesson_player_texts.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace lessonAccess {

namespace {

QString dayText(const QDate &date)
{
    // Month and day are padded to two digits, so 3 May 2024 gives 2024-05-03.
    return u"%1-%2-%3"_s.arg(date.year()).arg(date.month(), 2, 10, QChar(u'0')).arg(date.day(), 2, 10, QChar(u'0'));
}

} // namespace

QString formatCommentTime(const QDateTime &time, const QDateTime &now)
{
    // Both times are compared as milliseconds since the epoch, so their time zones may differ.
    const qint64 elapsedMs = now.toMSecsSinceEpoch() - time.toMSecsSinceEpoch();
    const qint64 minutes = elapsedMs / 60'000;
    if (minutes < 1)
        return LessonPlayerTexts::justNow;
    if (minutes < 60)
        return QString::number(minutes) + LessonPlayerTexts::minutesAgo;
    // Each unit is truncated: 119 minutes are 1 hour, 47 hours are 1 day, and the last relative
    // text is 6 days.
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + LessonPlayerTexts::hoursAgo;
    const qint64 days = hours / 24;
    if (days < 7)
        return QString::number(days) + LessonPlayerTexts::daysAgo;
    return dayText(time.date());
}

QString commentCount(qsizetype length)
{
    return QString::number(length) + u" / "_s + QString::number(kCommentLimit);
}

// Must follow the limits of formatCommentTime, or a text would go stale or be refreshed for
// nothing. A comment 130 minutes old counts in hours: 2 are complete, so its text changes 3 hours
// after it was written, 50 minutes from now.
std::optional<QDateTime> nextCommentTimeChange(const QList<QDateTime> &times, const QDateTime &now)
{
    constexpr qint64 kMinute = 60'000;
    constexpr qint64 kHour = 60 * kMinute;
    constexpr qint64 kDay = 24 * kHour;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    std::optional<qint64> earliest;
    for (const QDateTime &time : times) {
        const qint64 createdMs = time.toMSecsSinceEpoch();
        const qint64 elapsed = nowMs - createdMs;
        if (elapsed >= 7 * kDay)
            continue; // its date never changes
        // The unit the text counts in now; a time ahead of now reads "Жаңа ғана" until a minute after it.
        const qint64 unit = elapsed < kHour ? kMinute : elapsed < kDay ? kHour : kDay;
        // For a time ahead of now zero units are counted, which puts the change one minute after
        // the comment's own time.
        const qint64 counted = elapsed < 0 ? 0 : elapsed / unit;
        // The end of the unit in progress is later than now even when elapsed is an exact
        // multiple. It also meets the switch to the next unit: after 59 minutes comes minute 60,
        // where hours begin.
        const qint64 change = createdMs + (counted + 1) * unit;
        if (!earliest || change < *earliest)
            earliest = change;
    }
    if (!earliest)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*earliest, now.timeZone());
}

QString avatarLetter(const QString &userName)
{
    // Tested first because reading character 0 of an empty string is not allowed.
    if (userName.isEmpty())
        return u"?"_s;
    // A letter outside the basic plane is two code units; keep both.
    const qsizetype length = userName.at(0).isHighSurrogate() && userName.size() > 1 ? 2 : 1;
    return userName.left(length).toUpper();
}

GateCase gateCase(bool signedIn, const std::optional<EnrollmentStatusResponse> &status, bool enrollmentOpen)
{
    // The status outranks the signed-in flag: access or an enrolment it reports decides the case
    // before the guest test, and enrollmentOpen matters only to a signed-in user with neither.
    if (status && status->hasAccess)
        return GateCase::HasAccess;
    if (status && status->hasEnrolled)
        return GateCase::Enrolled;
    if (!signedIn)
        return GateCase::Guest;
    return enrollmentOpen ? GateCase::Form : GateCase::Closed;
}

bool isEnrollmentOpen(
    const std::optional<EnrollmentStatusResponse> &status, const std::optional<Course> &course, const QDateTime &nowUtc)
{
    if (status)
        return status->isEnrollmentOpen;
    if (!course || (!course->enrollmentStartUtc && !course->enrollmentEndUtc))
        return false;
    // A missing bound sets no limit on its side, and a moment exactly on either bound counts as
    // open.
    if (course->enrollmentStartUtc && nowUtc < *course->enrollmentStartUtc)
        return false;
    if (course->enrollmentEndUtc && nowUtc > *course->enrollmentEndUtc)
        return false;
    return true;
}

QString closedText(const std::optional<EnrollmentStatusResponse> &status)
{
    // The default text appears for a missing or blank message, and also when the sanitiser leaves
    // nothing fit to show.
    if (status && status->message && !status->message->trimmed().isEmpty())
        return courseFailure::serverText(*status->message, LessonPlayerTexts::enrollmentClosed);
    return LessonPlayerTexts::enrollmentClosed;
}

StatusChip statusChip(std::optional<EnrollmentStatus> status)
{
    // An absent status equals neither value, so it falls through to pending.
    if (status == EnrollmentStatus::approved)
        return {StatusChip::Tone::Approved, LessonPlayerTexts::enrollmentApproved};
    if (status == EnrollmentStatus::rejected)
        return {StatusChip::Tone::Rejected, LessonPlayerTexts::enrollmentRejected};
    return {StatusChip::Tone::Pending, LessonPlayerTexts::enrollmentPending};
}

std::optional<QString> enrollmentWindowLine(
    const std::optional<EnrollmentStatusResponse> &status, const std::optional<Course> &course)
{
    std::optional<QDateTime> start = status ? status->enrollmentStartUtc : std::nullopt;
    std::optional<QDateTime> end = status ? status->enrollmentEndUtc : std::nullopt;
    // Each bound falls back separately, so the line can combine a start from the status with an
    // end from the course.
    if (!start && course)
        start = course->enrollmentStartUtc;
    if (!end && course)
        end = course->enrollmentEndUtc;
    if (!start && !end)
        return std::nullopt;
    return enrollmentWindowText(start, end);
}

QString enrollmentWindowText(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    // Converted before the date is taken: 22:00 UTC on 2 May is already 3 May at UTC+5.
    const auto local = [](const QDateTime &time) { return dayText(time.toLocalTime().date()); };
    if (start && end)
        return LessonPlayerTexts::windowBoth + local(*start) + u" — "_s + local(*end);
    if (end)
        return LessonPlayerTexts::windowEnd + local(*end);
    if (start)
        return LessonPlayerTexts::windowStart + local(*start);
    return {};
}

} // namespace lessonAccess
