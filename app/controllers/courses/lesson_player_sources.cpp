/*
 * Fills the table of functions through which the lesson player reaches the rest of the
 * application. Requests to the course, enrolment, comment, user and report services share one set
 * of owned objects, while progress, events and the stream relay go to process-wide instances. Each
 * function for an owned service wraps its task in a coroutine that holds the set until the answer
 * arrives. The dispose function ends the owned services and leaves the process-wide ones running.
 */
#include "app/config/api_settings.h"
#include "app/config/installed_sanitizers.h"
#include "app/controllers/courses/lesson_player_controller.h"
#include "app/platform/media_stream_relay.h"
#include "app/platform/qt_audio_player.h"
#include "app/platform/qt_http_client.h"
#include "app/platform/qt_video_player.h"
#include "app/services/account/user_service.h"
#include "app/services/courses/content_comment_service.h"
#include "app/services/courses/course_enrollment_service.h"
#include "app/services/courses/course_service.h"
#include "app/services/error_reporting/error_reporting_service.h"
#include "app/services/media/media_playback_headers.h"
#include "app/services/media/media_stream_access_probe.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/server_access/routing_http_client.h"

namespace {

// The services one lesson page owns; each answer keeps them alive until it is given.
struct OwnedLessonServices {
    CourseService courses;
    CourseEnrollmentService enrollment;
    ContentCommentService comments;
    UserService users;
    ErrorReportingService reports;
};

// The pointer is a by-value parameter, so it is stored in the coroutine frame and lasts as long as
// the request. A lambda capture alone would not do: it belongs to the function object, which may
// be destroyed while the service's own coroutine is still suspended.
template<typename T>
QCoro::Task<T> keepingLessonServices(
    [[maybe_unused]] std::shared_ptr<OwnedLessonServices> services, QCoro::Task<T> task)
{
    // An exception from the service passes through to the awaiting caller, and the services are
    // held until then as well.
    T value = co_await std::move(task);
    co_return value;
}

// A separate overload is needed because a task without a result has no value to store and return.
QCoro::Task<> keepingLessonServices([[maybe_unused]] std::shared_ptr<OwnedLessonServices> services, QCoro::Task<> task)
{
    co_await std::move(task);
}

QCoro::Task<> sendLessonEvent(LessonPlayerEvent event)
{
    // The ordered type keeps the keys in the order they are added below, and toStdString gives the
    // UTF-8 that JSON text needs.
    ordered_json metadata = ordered_json::object();
    metadata["courseId"] = event.courseId.toStdString();
    metadata["courseTitle"] = event.courseTitle.toStdString();
    metadata["contentTitle"] = event.contentTitle.toStdString();
    RecommendationEventValues values;
    values.percent = event.percent;
    values.seconds = event.seconds;
    QCoro::Task<> tracking = RecommendationService::instance().trackEvent(
        event.contentId, event.contentType, event.eventType, std::move(metadata), event.source, values);
    co_await std::move(tracking);
}

} // namespace

LessonPlayerController::Sources LessonPlayerController::Sources::process(Clock &clock)
{
    // One set is shared by the functions below. It is freed when the last function and the last
    // running request have let go of it.
    auto services = std::make_shared<OwnedLessonServices>();
    // Only the address is kept, here and in the audio player factory, so the clock must outlive
    // the returned sources and whatever they create.
    Clock *probeClock = &clock;
    Sources sources;
    sources.playInfo = [services](QString courseId, QString contentId) {
        return keepingLessonServices(services, services->courses.getContentPlayInfo(courseId, contentId));
    };
    sources.currentUser = [services] { return keepingLessonServices(services, services->users.getCurrentUser()); };
    sources.authToken = [services] { return keepingLessonServices(services, services->users.getAuthToken()); };
    sources.enrollmentStatus = [services](QString courseId) {
        return keepingLessonServices(services, services->enrollment.getEnrollmentStatus(courseId));
    };
    sources.loadProgress = [](QString courseId, QString contentId) {
        return MediaProgressService::instance().loadEntry(std::move(courseId), std::move(contentId));
    };
    sources.saveProgress
        = [](MediaProgressUpdate update) { return MediaProgressService::instance().saveProgress(std::move(update)); };
    sources.trackEvent = [](LessonPlayerEvent event) { return sendLessonEvent(std::move(event)); };
    // Copies the controller's plain report into the service's options. The additional pairs keep
    // their order, and a repeated key would overwrite the earlier value.
    sources.reportError = [services](LessonErrorReport report) {
        ErrorReportingService::Options options;
        options.screen = report.screen;
        options.stackTrace = report.stackTrace;
        options.additionalInfo = ordered_json::object();
        for (const auto &[key, value] : report.additionalInfo)
            options.additionalInfo[key.toStdString()] = value.toStdString();
        return keepingLessonServices(
            services, services->reports.reportError(report.message, report.type, std::move(options)));
    };
    sources.playbackHeaders = [](QUrl uri, std::optional<QString> token, QString userAgent) {
        return buildMediaPlaybackHeaders(std::move(uri), std::move(token), std::move(userAgent));
    };
    sources.preflightClient = []() -> std::unique_ptr<HttpClient> { return std::make_unique<QtHttpClient>(); };
    sources.probeClient = []() -> std::unique_ptr<HttpClient> { return RoutingHttpClient::create(); };
    // Each call builds a new probe with its own client; initializeAudioPlayer uses it for one load
    // and then disposes of it.
    sources.streamProbe
        = [probeClock] { return std::make_unique<MediaStreamAccessProbe>(RoutingHttpClient::create(), *probeClock); };
    // The address returned here is the key for closeRelay below, so the caller has to keep it
    // until the player is released.
    sources.openRelay = [](QUrl source, HttpHeaders headers) {
        return MediaStreamRelay::instance().open(source, std::move(headers));
    };
    sources.closeRelay = [](QUrl relayUrl) { MediaStreamRelay::instance().close(relayUrl); };
    // initializeVideoPlayer counts on a stream without a picture opening instead of failing: it
    // looks at the picture size afterwards and moves such a stream to the audio player.
    sources.videoPlayers = QtVideoPlayer::factory(QtVideoPlayer::SoundOnly::Accept);
    // The run's own 15 s limit on the audio source decides, not the player's.
    sources.audioPlayers = QtAudioPlayer::factory(&clock, kStreamCheckLimit + std::chrono::seconds(5));
    sources.sanitize = [](const QString &text) { return sanitizeDiagnosticText(text); };
    // Both base addresses are read once, when the sources are built.
    sources.primaryBaseUrl = ApiSettings::current().primaryBaseUrl;
    sources.regionalHttpBase = ApiSettings::current().regionalHttpBaseUrl;
    // The discussion functions use the same owned services as the player, so the dispose function
    // below ends them too.
    sources.discussion.comments = [services](QString contentId) {
        return keepingLessonServices(services, services->comments.getContentComments(std::move(contentId)));
    };
    sources.discussion.addComment = [services](QString text, QString contentId) {
        return keepingLessonServices(
            services, services->comments.addContentComment(std::move(text), std::move(contentId)));
    };
    sources.discussion.likeComment = [services](QString commentId) {
        return keepingLessonServices(services, services->comments.likeComment(std::move(commentId)));
    };
    sources.discussion.unlikeComment = [services](QString commentId) {
        return keepingLessonServices(services, services->comments.unlikeComment(std::move(commentId)));
    };
    sources.discussion.enroll = [services](QString courseId, std::optional<QString> password) {
        return keepingLessonServices(
            services, services->enrollment.enrollCourse(std::move(courseId), std::move(password)));
    };
    // Ends the services' work but does not free them: requests still running hold the set through
    // their wrappers until they finish.
    sources.dispose = [services] {
        services->courses.dispose();
        services->enrollment.dispose();
        services->comments.dispose();
        services->users.dispose();
        services->reports.dispose();
    };
    return sources;
}
