#pragma once

#include <QDateTime>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

// A failure that ends one run of the lesson player with a sentence of its own, and the HTTP status of the answer
// that caused it when there was one: the outcome rests on the status, never on digits somewhere in a text.
class LessonPlaybackError : public std::runtime_error {
public:
    enum class Kind { Plain, RangeUnsupported };

    explicit LessonPlaybackError(QString message, std::optional<int> httpStatus = {}, Kind kind = Kind::Plain)
        : std::runtime_error(message.toStdString())
        , m_message(std::move(message))
        , m_httpStatus(httpStatus)
        , m_kind(kind)
    {
    }

    const QString &message() const { return m_message; }
    std::optional<int> httpStatus() const { return m_httpStatus; }
    Kind kind() const { return m_kind; }

private:
    QString m_message;
    std::optional<int> m_httpStatus;
    Kind m_kind;
};

// The lesson is not open to the user; the message is what the enrolment panel shows.
class LessonAccessDeniedException : public std::runtime_error {
public:
    explicit LessonAccessDeniedException(QString message)
        : std::runtime_error(message.toStdString())
        , m_message(std::move(message))
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// What the technical report of a failed run is made of.
struct LessonFailureReportContext {
    QString courseId;
    QString contentId;
    QString contentTitle;
    QString contentType;
    std::optional<QString> videoUrl;
    std::optional<QString> contentUrl;
    std::optional<QString> mediaFileId;
    QString resolvedMediaUrlForLog;
    QString videoPreflightSummary;
    QString initTimeline;
};

struct LessonErrorReport;
struct LessonPlayerOpening;

// Turning a failed run into what the user and the error log see.
namespace lessonPlaybackFailure {

// The failure's text form: "Exception: " + the message for the run's own failures, else the description.
QString textForm(std::exception_ptr error);
// A short name of the failure's type, for the preflight summary.
QString typeName(std::exception_ptr error);
// Whether the run ends at the enrolment panel rather than on the error card, and that panel's text.
bool isAccessDenial(std::exception_ptr error);
QString denialText(std::exception_ptr error);
// The error card's message; `sanitize` cleans failure text that came from outside before it is shown.
QString mapErrorToMessage(std::exception_ptr error, const std::function<QString(const QString &)> &sanitize);
// An address as logs may show it: scheme and host only, "internal-stream", "set" or "empty".
QString describeMediaUrlForLog(const std::optional<QString> &url);
// The technical report: the lesson, its addresses, the run's steps, the failure and at most 20 lines of trace.
QString buildErrorDetails(const LessonFailureReportContext &context, const QString &errorText,
    const QString &stackTrace, const QDateTime &localNow);
// The report of a failed run for the back end's error log: the card's message, the technical report and the lesson.
LessonErrorReport errorReport(const LessonPlayerOpening &opening, const QString &message, const QString &details);

} // namespace lessonPlaybackFailure
