/*
 * Wires the course list, course detail and lesson player screens to services through structs of
 * callbacks. Long-lived services are captured as plain pointers, while the enrolment and comment
 * clients sit in a shared block that the callbacks hold together. Calls on those clients pass
 * through small coroutines that hold the block until the answer arrives, so a closed page can't
 * destroy a client in mid-request. The lesson player receives a function that builds its sources,
 * whereas the other screens receive finished ones.
 */
#include "app/shell/pages/courses_pages.h"

#include "app/config/api_settings.h"
#include "app/config/installed_sanitizers.h"
#include "app/controllers/navigation/destinations.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/players/media_stream_relay.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/platform/players/qt_video_player.h"
#include "app/screens/courses/lesson_player_screen.h"
#include "app/screens/courses/my_courses_screen.h"
#include "app/services/account/user_service.h"
#include "app/services/courses/content_comment_service.h"
#include "app/services/courses/course_enrollment_service.h"
#include "app/services/courses/course_service.h"
#include "app/services/error_reporting/error_reporting_service.h"
#include "app/services/media/media_playback_headers.h"
#include "app/services/media/media_progress_service.h"
#include "app/services/media/media_stream_access_probe.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/shell/app_services.h"

#include <QPointer>

namespace {

// A client of the course endpoints over the owner's chain and user service.
CourseApiClient::Context courseClientContext(AppServices &owner)
{
    // Starts from the process defaults and replaces just the chain and the user service; other
    // fields keep their default values.
    CourseApiClient::Context context = CourseApiClient::Context::process();
    context.chain = &owner.http();
    context.users = &owner.users();
    return context;
}

// The enrolment client a course page owns; its answers keep it alive until they are given.
struct CourseClients {
    // Gives the client one heap block, so that several callbacks can share it by shared pointer.
    explicit CourseClients(AppServices &owner)
        : enrollment(courseClientContext(owner))
    {
    }
    CourseEnrollmentService enrollment;
};

// The enrolment and comment clients a lesson page owns; its answers keep them alive until they are given.
struct LessonClients {
    // Both clients get a context of their own, but the two contexts point to the same chain and
    // user service.
    explicit LessonClients(AppServices &owner)
        : enrollment(courseClientContext(owner))
        , comments(courseClientContext(owner))
    {
    }
    CourseEnrollmentService enrollment;
    ContentCommentService comments;
};

// The block is a by-value parameter, so it lives in the coroutine frame until the task ends. If a
// page closes while an enrolment status is loading, its callbacks drop their references, yet this
// one remains and the client is destroyed after the answer. Dropping the parameter as unused would
// break that.
template<typename Owner, typename T>
QCoro::Task<T> keepingCourseServices([[maybe_unused]] std::shared_ptr<Owner> services, QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    co_return value;
}

// The lesson counterpart, for tasks that give a value; the block holds two clients, so waiting on
// one of them keeps the other alive too.
template<typename T>
QCoro::Task<T> keepingLessonServices([[maybe_unused]] std::shared_ptr<LessonClients> services, QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    co_return value;
}

// Tasks without a value need this overload, because the template stores its result in a variable
// and void can't be stored. Overload resolution prefers it to the template for such tasks.
QCoro::Task<> keepingLessonServices([[maybe_unused]] std::shared_ptr<LessonClients> services, QCoro::Task<> task)
{
    co_await std::move(task);
}

// Takes the service by reference, so it must outlive the call, and the event by value, so it stays
// valid across the wait. Ids, type and source travel as arguments of their own, the titles and
// course id as metadata, and percent and seconds as numeric values.
QCoro::Task<> sendLessonEvent(RecommendationService &recommendations, LessonPlayerEvent event)
{
    ordered_json metadata = ordered_json::object();
    metadata["courseId"] = event.courseId.toStdString();
    metadata["courseTitle"] = event.courseTitle.toStdString();
    metadata["contentTitle"] = event.contentTitle.toStdString();
    RecommendationEventValues values;
    values.percent = event.percent;
    values.seconds = event.seconds;
    QCoro::Task<> tracking = recommendations.trackEvent(
        event.contentId, event.contentType, event.eventType, std::move(metadata), event.source, values);
    co_await std::move(tracking);
}

// The guarded pointer turns null if the page is deleted, and a page that is already gone gives no
// answer instead of a navigation from a dead widget.
QCoro::Task<std::optional<bool>> openCourseSignIn(QPointer<QWidget> page, Clock *clock)
{
    if (!page)
        co_return std::nullopt;
    // Held in the coroutine until sign-in answers, since the opening was started on it.
    const std::unique_ptr<Destinations> destinations = Destinations::on(page, *clock);
    QCoro::Task<std::optional<bool>> signing = destinations->openSignIn();
    co_return co_await std::move(signing);
}

} // namespace

namespace coursePages {

MyCoursesController::Sources myCoursesSources(AppServices &owner)
{
    CourseService *courses = &owner.courses();
    MyCoursesController::Sources sources;
    sources.myCourses = [courses] { return courses->getMyCourses(); };
    return sources;
}

// Enrolment calls go to a client made here for this page, and the remaining ones to the owner's
// shared services. The block dies once the callbacks and any pending enrolment answers have let go
// of it.
CourseDetailController::Sources courseDetailSources(AppServices &owner)
{
    auto services = std::make_shared<CourseClients>(owner);
    CourseService *courses = &owner.courses();
    UserService *users = &owner.users();
    CourseDetailController::Sources sources;
    sources.courseById = [courses](QString id) { return courses->getCourseById(id); };
    sources.comments = [courses](QString id) { return courses->getCourseComments(id); };
    // Passes its own reference to the block into the coroutine, so the answer no longer depends on
    // this callback still existing.
    sources.enrollmentStatus = [services](QString id) {
        return keepingCourseServices(services, services->enrollment.getEnrollmentStatus(id));
    };
    sources.enroll = [services](QString id, std::optional<QString> password) {
        return keepingCourseServices(services, services->enrollment.enrollCourse(id, std::move(password)));
    };
    sources.like = [courses](QString id) { return courses->likeCourse(id); };
    sources.unlike = [courses](QString id) { return courses->unlikeCourse(id); };
    sources.favorite = [courses](QString id) { return courses->favoriteCourse(id); };
    sources.unfavorite = [courses](QString id) { return courses->unfavoriteCourse(id); };
    sources.currentUser = [users] { return users->getCurrentUser(); };
    sources.isLoggedIn = [users] { return users->isLoggedIn(); };
    // Disposes the client while the block may still be held by a pending answer; disposal and
    // destruction are separate steps.
    sources.dispose = [services] { services->enrollment.dispose(); };
    return sources;
}

// Builds everything one lesson run needs, with a new client block on each call. Audio players get
// the run's stream limit plus five seconds, 15 + 5 = 20, so the run's check expires before the
// player's own.
LessonPlayerController::Sources lessonPlayerSources(AppServices &owner, Clock &clock)
{
    auto services = std::make_shared<LessonClients>(owner);
    CourseService *courses = &owner.courses();
    UserService *users = &owner.users();
    ErrorReportingService *reports = &owner.errorReports();
    MediaProgressService *progress = &owner.mediaProgress();
    RecommendationService *recommendations = &owner.recommendations();
    Clock *probeClock = &clock;
    LessonPlayerController::Sources sources;
    sources.playInfo
        = [courses](QString courseId, QString contentId) { return courses->getContentPlayInfo(courseId, contentId); };
    sources.currentUser = [users] { return users->getCurrentUser(); };
    sources.authToken = [users] { return users->getAuthToken(); };
    sources.enrollmentStatus = [services](QString courseId) {
        return keepingLessonServices(services, services->enrollment.getEnrollmentStatus(courseId));
    };
    sources.loadProgress = [progress](QString courseId, QString contentId) {
        return progress->loadEntry(std::move(courseId), std::move(contentId));
    };
    sources.saveProgress = [progress](MediaProgressUpdate update) { return progress->saveProgress(std::move(update)); };
    sources.trackEvent
        = [recommendations](LessonPlayerEvent event) { return sendLessonEvent(*recommendations, std::move(event)); };
    // Copies the report into the service's options. The extra information starts as an empty JSON
    // object, so a report without entries sends {} and not null.
    sources.reportError = [reports](LessonErrorReport report) {
        ErrorReportingService::Options options;
        options.screen = report.screen;
        options.stackTrace = report.stackTrace;
        options.additionalInfo = ordered_json::object();
        for (const auto &[key, value] : report.additionalInfo)
            options.additionalInfo[key.toStdString()] = value.toStdString();
        return reports->reportError(report.message, report.type, std::move(options));
    };
    sources.playbackHeaders = [](QUrl uri, std::optional<QString> token, QString userAgent) {
        return buildMediaPlaybackHeaders(std::move(uri), std::move(token), std::move(userAgent));
    };
    // Makes a plain Qt client that bypasses the routing client used for the two probes below. Each
    // call returns a new client, owned by the caller.
    sources.preflightClient = []() -> std::unique_ptr<HttpClient> { return std::make_unique<QtHttpClient>(); };
    sources.probeClient = []() -> std::unique_ptr<HttpClient> { return RoutingHttpClient::create(); };
    sources.streamProbe
        = [probeClock] { return std::make_unique<MediaStreamAccessProbe>(RoutingHttpClient::create(), *probeClock); };
    // Opening and closing reach one relay instance shared by the process, so dropping these
    // sources closes nothing. Closing takes the relay's URL, not the address of the source.
    sources.openRelay = [](QUrl source, HttpHeaders headers) {
        return MediaStreamRelay::instance().open(source, std::move(headers));
    };
    sources.closeRelay = [](QUrl relayUrl) { MediaStreamRelay::instance().close(relayUrl); };
    sources.videoPlayers = QtVideoPlayer::factory(QtVideoPlayer::SoundOnly::Accept);
    // The run's own 15 s limit on the audio source decides, not the player's.
    sources.audioPlayers
        = QtAudioPlayer::factory(clock, LessonPlayerController::kStreamCheckLimit + std::chrono::seconds(5));
    sources.sanitize = [](const QString &text) { return sanitizeDiagnosticText(text); };
    // Both addresses are read while the sources are built, not on each request.
    sources.primaryBaseUrl = ApiSettings::current().primaryBaseUrl;
    sources.regionalHttpBase = ApiSettings::current().regionalHttpBaseUrl;
    // The discussion uses the same client block as the lesson, so comments and enrolment share its
    // lifetime and its disposal.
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
    // Goes to the same enrolment client that answers the status request above.
    sources.discussion.enroll = [services](QString courseId, std::optional<QString> password) {
        return keepingLessonServices(
            services, services->enrollment.enrollCourse(std::move(courseId), std::move(password)));
    };
    // Ends both clients together, so neither the lesson nor its discussion can use them after this
    // call. Pending answers still hold the block itself.
    sources.dispose = [services] {
        services->enrollment.dispose();
        services->comments.dispose();
    };
    return sources;
}

CourseDetailScreen::Openers courseDetailOpeners(Clock &clock)
{
    // The openers keep this pointer, so the clock must outlive the screen.
    Clock *shared = &clock;
    CourseDetailScreen::Openers openers;
    // The inner step copies the opening, so it doesn't refer to this call's argument.
    openers.openLesson = [shared](QWidget *context, LessonPlayerOpening opening) {
        return Destinations::openFrom(
            context, *shared, [opening](Destinations &destinations) { return destinations.openLessonPlayer(opening); });
    };
    // The widget pointer becomes a guarded one here, at the call.
    openers.openSignIn = [shared](QWidget *context) { return openCourseSignIn(context, shared); };
    return openers;
}

MyCoursesScreen *makeMyCourses(AppServices &owner, Clock &clock)
{
    Clock *shared = &clock;
    return new MyCoursesScreen(myCoursesSources(owner), [shared](QWidget *page, Course course) {
        // Hands over the id and the course already loaded, so the detail page has a course to
        // start from.
        return Destinations::openFrom(page, *shared,
            [course](Destinations &destinations) { return destinations.openCourseDetail(course.courseId, course); });
    });
}

// The course is optional: an opening that knows just the id passes none.
CourseDetailScreen *makeCourseDetail(AppServices &owner, Clock &clock, QString courseId, std::optional<Course> course)
{
    return new CourseDetailScreen(
        clock, courseDetailSources(owner), courseDetailOpeners(clock), std::move(courseId), std::move(course));
}

// Passes a function instead of finished sources, so each call of it gives separate clients, and
// disposing one run's clients leaves the next run's untouched. The services and the clock must
// outlive the screen, as the function can run at any time while it exists.
LessonPlayerScreen *makeLessonPlayer(AppServices &owner, Clock &clock, LessonPlayerOpening opening)
{
    AppServices *services = &owner;
    Clock *shared = &clock;
    return new LessonPlayerScreen(
        clock, [services, shared] { return lessonPlayerSources(*services, *shared); }, std::move(opening));
}

} // namespace coursePages
