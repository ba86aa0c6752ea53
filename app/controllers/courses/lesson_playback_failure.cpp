/*
 * Sorts the exception that ended a lesson player run into a text for the user, a choice between
 * enrolment panel and error card, and a technical report. The classifiers rethrow the stored
 * exception through visitFailure and test its type, so a failure is judged by its class, HTTP
 * status or player kind. Nothing is kept between calls. The controller takes the text form first,
 * builds the details from it, then asks for the denial decision and the message; errorReport packs
 * a finished message and details into one record.
 */
#include "app/controllers/courses/lesson_playback_failure.h"

#include "app/controllers/courses/lesson_player_sources.h"
#include "app/controllers/courses/lesson_player_texts.h"
#include "app/platform/http/http_error.h"
#include "app/platform/players/media_player_error.h"
#include "app/services/media/media_stream_access_probe.h"
#include "app/utils/async/time_limit.h"

#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace lessonPlaybackFailure {

namespace {

// The truncation notice in buildErrorDetails spells out 20 in its own text, so a new value here
// needs the same change there.
constexpr qsizetype kTraceLines = 20;

// An exception_ptr can only be looked into by rethrowing it, so the visitor runs inside the
// handler and must not keep the pointer it gets. Anything not derived from std::exception arrives
// as nullptr; dynamic_cast turns that into null again, and visitors fall through to their default.
// `error` must hold an exception, since rethrowing a null exception_ptr is undefined.
template<typename Visitor>
auto visitFailure(std::exception_ptr error, Visitor visit)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return visit(&failure);
    } catch (...) {
        return visit(nullptr);
    }
}

// Failures other than LessonPlaybackError give nullopt, which is unequal to every number, so
// callers may write status == 404 without checking for a value first.
std::optional<int> statusOf(const std::exception *failure)
{
    if (const auto *own = dynamic_cast<const LessonPlaybackError *>(failure))
        return own->httpStatus();
    return std::nullopt;
}

std::optional<MediaPlayerError::Kind> playerKindOf(const std::exception *failure)
{
    if (const auto *player = dynamic_cast<const MediaPlayerError *>(failure))
        return player->kind();
    return std::nullopt;
}

} // namespace

QString textForm(std::exception_ptr error)
{
    // The text is returned by value, because the exception object may be gone once the handler
    // ends.
    return visitFailure(error, [](const std::exception *failure) -> QString {
        if (const auto *own = dynamic_cast<const LessonPlaybackError *>(failure))
            return u"Exception: "_s + own->message();
        if (const auto *denied = dynamic_cast<const LessonAccessDeniedException *>(failure))
            return u"Exception: "_s + denied->message();
        if (const auto *missing = dynamic_cast<const MediaStreamUnavailableException *>(failure))
            return missing->message();
        if (const auto *refused = dynamic_cast<const MediaStreamAccessDeniedException *>(failure))
            return refused->message();
        if (const auto *player = dynamic_cast<const MediaPlayerError *>(failure))
            return player->description();
        return failure ? QString::fromStdString(failure->what()) : u"Unknown error"_s;
    });
}

QString typeName(std::exception_ptr error)
{
    // A LessonAccessDeniedException has no branch of its own and is reported as "Exception", as is
    // a value outside std::exception.
    return visitFailure(error, [](const std::exception *failure) -> QString {
        if (dynamic_cast<const LessonPlaybackError *>(failure))
            return u"LessonPlaybackError"_s;
        if (dynamic_cast<const TimeLimitExceeded *>(failure))
            return u"TimeoutException"_s;
        if (dynamic_cast<const HttpError *>(failure))
            return u"HttpError"_s;
        if (dynamic_cast<const MediaPlayerError *>(failure))
            return u"MediaPlayerError"_s;
        return u"Exception"_s;
    });
}

bool isAccessDenial(std::exception_ptr error)
{
    return visitFailure(error, [](const std::exception *failure) {
        if (dynamic_cast<const LessonAccessDeniedException *>(failure))
            return true;
        const std::optional<int> status = statusOf(failure);
        // A status alone is enough: 403 leads to the enrolment panel, 404 to the error card. An
        // empty player kind never equals AccessDenied, so other failures are not caught by the
        // second test.
        return (status && (*status == 401 || *status == 403))
            || playerKindOf(failure) == MediaPlayerError::Kind::AccessDenied;
    });
}

QString denialText(std::exception_ptr error)
{
    // Only a LessonAccessDeniedException brings its own wording; a denial known from a status or
    // from the player gets the short fixed text. Whether the failure is a denial at all is not
    // checked, so the result has meaning only together with isAccessDenial.
    return visitFailure(error, [](const std::exception *failure) {
        if (const auto *denied = dynamic_cast<const LessonAccessDeniedException *>(failure))
            return denied->message();
        return LessonPlayerTexts::noAccessShort;
    });
}

QString mapErrorToMessage(std::exception_ptr error, const std::function<QString(const QString &)> &sanitize)
{
    const QString text = textForm(error);
    // The first match wins, so the order matters: an audio player that timed out is reported as
    // too slow, not as a general audio failure, and RangeUnsupported keeps its text whatever the
    // status is.
    return visitFailure(error, [&](const std::exception *failure) -> QString {
        if (const auto *missing = dynamic_cast<const MediaStreamUnavailableException *>(failure))
            return missing->message();
        const auto *own = dynamic_cast<const LessonPlaybackError *>(failure);
        if (own && own->kind() == LessonPlaybackError::Kind::RangeUnsupported)
            return LessonPlayerTexts::rangeUnsupported;
        const std::optional<int> status = statusOf(failure);
        const std::optional<MediaPlayerError::Kind> playerKind = playerKindOf(failure);
        if (status == 418)
            return LessonPlayerTexts::serviceUnavailable;
        if (status == 404)
            return LessonPlayerTexts::fileNotFound;
        if (status == 401 || status == 403 || playerKind == MediaPlayerError::Kind::AccessDenied)
            return LessonPlayerTexts::accessDenied;
        if (playerKind == MediaPlayerError::Kind::TimedOut || dynamic_cast<const TimeLimitExceeded *>(failure))
            return LessonPlayerTexts::playerTooSlow;
        const auto *player = dynamic_cast<const MediaPlayerError *>(failure);
        if (player && player->player() == MediaPlayerError::Player::Audio)
            return LessonPlayerTexts::audioFailed;
        // What is left, such as status 500, shows the prefix and the text form. The check is
        // needed because calling an empty std::function throws.
        return LessonPlayerTexts::loadFailedPrefix + (sanitize ? sanitize(text) : text);
    });
}

QString describeMediaUrlForLog(const std::optional<QString> &url)
{
    if (!url || url->trimmed().isEmpty())
        return u"empty"_s;
    const QUrl parsed(*url, QUrl::StrictMode);
    // Path, query, port and user info are left out, since a token may sit in them.
    if (parsed.isValid() && !parsed.scheme().isEmpty() && !parsed.host().isEmpty())
        return parsed.scheme() + u"://"_s + parsed.host() + u"/..."_s;
    // "/api/x" has no host and becomes "internal-stream"; "abc" becomes "set".
    return url->startsWith(u'/') ? u"internal-stream"_s : u"set"_s;
}

QString buildErrorDetails(const LessonFailureReportContext &context, const QString &errorText,
    const QString &stackTrace, const QDateTime &localNow)
{
    QStringList lines;
    lines << u"=== Қате дерегі ==="_s << QString();
    lines << u"Уақыты: "_s + localNow.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    lines << u"Курс ID: "_s + context.courseId << u"Сабақ ID: "_s + context.contentId
          << u"Сабақ атауы: "_s + context.contentTitle << u"Сабақ түрі: "_s + context.contentType;
    lines << QString() << u"=== Медиа URL дерегі ==="_s;
    lines << u"VideoUrl: "_s + describeMediaUrlForLog(context.videoUrl)
          << u"ContentUrl: "_s + describeMediaUrlForLog(context.contentUrl)
          << u"MediaFileId: "_s + context.mediaFileId.value_or(u"null"_s);
    // This address is written as given, so the caller must already have reduced it to its log
    // form.
    lines << u"ResolvedMediaUrl: "_s + context.resolvedMediaUrlForLog
          << u"VideoPreflight: "_s + context.videoPreflightSummary
          << u"InitTimeline: "_s + (context.initTimeline.isEmpty() ? u"not-started"_s : context.initTimeline);
    lines << QString() << u"=== Қате хабары ==="_s << errorText;
    lines << QString() << u"=== Stack trace ==="_s;
    // split() gives one piece even for an empty trace, so the section then holds a blank line. Of
    // 25 lines the first 20 are written and the notice names 25; exactly 20 lines get no notice.
    const QStringList trace = stackTrace.split(u'\n');
    lines << trace.mid(0, kTraceLines).join(u'\n');
    if (trace.size() > kTraceLines)
        lines << QString() << u"... (барлығы %1 жол, алғашқы 20 жол көрсетілді)"_s.arg(trace.size());
    return lines.join(u'\n') + u'\n';
}

LessonErrorReport errorReport(const LessonPlayerOpening &opening, const QString &message, const QString &details)
{
    LessonErrorReport report;
    report.message = message;
    report.type = u"PlayerError"_s;
    report.screen = u"LessonPlayerScreen"_s;
    report.stackTrace = details;
    const CourseContent &content = opening.content;
    // Missing optional values become empty strings, except the video address, whose log form says
    // "empty".
    report.additionalInfo = {{u"courseId"_s, opening.courseId}, {u"contentId"_s, content.contentId},
        {u"contentTitle"_s, content.title}, {u"contentType"_s, content.contentType.value_or(QString())},
        {u"videoUrl"_s, describeMediaUrlForLog(content.videoUrl)},
        {u"mediaFileId"_s, content.mediaFileId.value_or(QString())}};
    return report;
}

} // namespace lessonPlaybackFailure
