/*
 * Loads a course with its comments, its reader and the enrolment status, and turns the reader's
 * presses into requests. initState() starts the user and course loads side by side; a loaded
 * course then starts the status load and lets the comments be shown. Results land in member fields
 * and changed() tells the view to read them again, while dialogs, the player and short messages go
 * through the callbacks given to setPage(). A coroutine that needs the controller after an await
 * first checks that it still exists and is not disposed, since the page may have closed meanwhile.
 */
#include "app/controllers/courses/course_detail_controller.h"

#include "app/controllers/courses/course_failure_text.h"
#include "app/controllers/courses/course_formatting.h"
#include "app/controllers/courses/course_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"

#include <QDebug>
#include <QPointer>
#include <exception>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A failed comments request is an empty list.
QCoro::Task<QList<CourseComment>> commentsOrEmpty(
    std::shared_ptr<CourseDetailController::Sources> sources, QString courseId)
{
    // The call stands inside the try as well as the await, so a source that throws before it
    // returns a task also ends as an empty list. The parameters are taken by value, which keeps
    // the sources alive in the coroutine's frame.
    try {
        QCoro::Task<QList<CourseComment>> loading = sources->comments(std::move(courseId));
        QList<CourseComment> comments = co_await std::move(loading);
        co_return comments;
    } catch (const std::exception &) {
        co_return QList<CourseComment>();
    }
}

} // namespace

// The sources go into a shared_ptr because running coroutines take their own reference: the
// functions they called must outlive the controller if it is destroyed during an await.
CourseDetailController::CourseDetailController(
    Sources sources, Clock &clock, QString courseId, std::optional<Course> course, QObject *parent)
    : QObject(parent)
    , m_sources(std::make_shared<Sources>(std::move(sources)))
    , m_clock(clock)
    , m_courseId(std::move(courseId))
    , m_course(std::move(course))
{
    // A record handed over by the caller is shown at once, so the page does not start in the
    // loading state. Without one, m_isLoading keeps its initial true until loadCourseDetail() ends
    // it.
    if (m_course) {
        m_isLiked = m_course->isLiked;
        m_isFavorited = m_course->isFavorited;
        m_isLoading = false;
    }
}

CourseDetailController::~CourseDetailController()
{
    // Does nothing if the page has already called dispose() itself.
    dispose();
}

void CourseDetailController::initState()
{
    GlobalErrorHandler::startGuarded(loadCurrentUser());
    GlobalErrorHandler::startGuarded(loadCourseDetail());
}

void CourseDetailController::dispose()
{
    if (m_disposed)
        return;
    // Set before the sources are told, so that anything their dispose function sets off already
    // finds the controller gone, and a nested call returns at once.
    m_disposed = true;
    if (m_sources->dispose)
        m_sources->dispose();
}

QCoro::Task<> CourseDetailController::loadCurrentUser()
{
    // The QPointer turns null when the controller is destroyed. It is tested before gone(),
    // because gone() reads a member and would touch freed memory in a destroyed controller.
    QPointer self = this;
    const std::shared_ptr<Sources> sources = m_sources;
    std::optional<UserModel> user;
    try {
        QCoro::Task<std::optional<UserModel>> loading = sources->currentUser();
        user = co_await std::move(loading);
    } catch (const std::exception &error) {
        // Read as a guest; a closed page ignores it.
        qDebug().noquote() << "course page: user not loaded:" << error.what();
        co_return;
    }
    if (!self || gone())
        co_return;
    // An empty answer is stored too and means a guest: both role checks then give false.
    m_currentUser = std::move(user);
    emit changed();
}

QCoro::Task<> CourseDetailController::loadCourseDetail()
{
    QPointer self = this;
    const std::shared_ptr<Sources> sources = m_sources;
    // Taken before the first await and used for the whole load: it decides whether a failure may
    // replace the page or has to stay silent behind the record already shown.
    const bool hadCourse = m_course.has_value();
    if (!hadCourse) {
        m_isLoading = true;
        m_error.clear();
        emit changed();
    }
    // A QCoro task starts running when it is created, so both requests are under way before the
    // first await and the comments do not wait for the course.
    QCoro::Task<std::optional<Course>> courseLoad = sources->courseById(m_courseId);
    QCoro::Task<QList<CourseComment>> commentsLoad = commentsOrEmpty(sources, m_courseId);
    std::optional<Course> course;
    // The failure is kept instead of leaving from the catch block, because the comments task still
    // has to be awaited below and co_await is not allowed inside a handler.
    std::optional<QString> failure;
    try {
        course = co_await std::move(courseLoad);
    } catch (const std::exception &error) {
        failure = courseFailure::shownText(error);
    }
    bool showComments = false;
    if (self && !gone()) {
        if (failure) {
            // A record already shown stays, silently.
            if (!hadCourse) {
                m_error = CourseTexts::courseLoadFailed + *failure;
                m_isLoading = false;
                emit changed();
            }
        } else if (!course) {
            if (!hadCourse) {
                m_error = CourseTexts::courseNotFound;
                m_isLoading = false;
                emit changed();
            }
        } else {
            m_course = std::move(course);
            // The fresh record overrides the flags, including those changed by toggle() since the
            // last load.
            m_isLiked = m_course->isLiked;
            m_isFavorited = m_course->isFavorited;
            m_isLoading = false;
            emit changed();
            // Runs on its own, so a slow status answer does not hold back the comments.
            GlobalErrorHandler::startGuarded(loadEnrollmentStatus());
            showComments = true;
        }
    }
    // Awaited on every path, so that the request never runs on unobserved.
    QList<CourseComment> comments = co_await std::move(commentsLoad);
    // Comments are stored only after a successful course load. If the course failed, the answer is
    // awaited and then dropped, and the earlier list stays.
    if (!showComments || !self || gone())
        co_return;
    m_comments = std::move(comments);
    emit changed();
}

QCoro::Task<> CourseDetailController::loadEnrollmentStatus()
{
    // A call made while a request is running finishes at once and does not wait for that request's
    // answer.
    if (m_isLoadingEnrollmentStatus)
        co_return;
    QPointer self = this;
    const std::shared_ptr<Sources> sources = m_sources;
    m_isLoadingEnrollmentStatus = true;
    try {
        QCoro::Task<EnrollmentStatusResponse> loading = sources->enrollmentStatus(m_courseId);
        EnrollmentStatusResponse status = co_await std::move(loading);
        if (!self || gone())
            co_return;
        m_enrollmentStatus = std::move(status);
        m_isLoadingEnrollmentStatus = false;
        emit changed();
    } catch (const std::exception &error) {
        // A failure is only logged. The last known status stays in place, and the flag is released
        // so that a later call can ask again.
        qDebug().noquote() << CourseTexts::enrollmentStatusFailed + QString::fromUtf8(error.what());
        if (self && !gone())
            m_isLoadingEnrollmentStatus = false;
    }
}

QCoro::Task<> CourseDetailController::toggleLike()
{
    QCoro::Task<> toggling = toggle(Toggle::Like);
    co_await std::move(toggling);
}

QCoro::Task<> CourseDetailController::toggleFavorite()
{
    QCoro::Task<> toggling = toggle(Toggle::Favorite);
    co_await std::move(toggling);
}

// Asks for the login first, then sends the request opposite to the current state, and changes the
// flag only after the server has agreed. With m_isLiked true, a press calls unlike(); the answer
// true makes the flag false and shows the "unliked" text. The answer false leaves the page as it
// was, and an exception gives an error notice.
QCoro::Task<> CourseDetailController::toggle(Toggle which)
{
    QPointer self = this;
    const std::shared_ptr<Sources> sources = m_sources;
    const bool like = which == Toggle::Like;
    try {
        QCoro::Task<bool> asking = sources->isLoggedIn();
        const bool loggedIn = co_await std::move(asking);
        if (!self || gone())
            co_return;
        if (!loggedIn) {
            QCoro::Task<> prompting
                = showLoginRequiredDialog(like ? CourseTexts::likeAction : CourseTexts::favoriteAction);
            co_await std::move(prompting);
            co_return;
        }
        // Read after the login answer, not before it, so a record refreshed during that wait is
        // taken into account.
        const bool on = like ? m_isLiked : m_isFavorited;
        QCoro::Task<bool> request = like ? (on ? sources->unlike(m_courseId) : sources->like(m_courseId))
                                         : (on ? sources->unfavorite(m_courseId) : sources->favorite(m_courseId));
        const bool done = co_await std::move(request);
        if (!done || !self || gone())
            co_return;
        bool &flag = like ? m_isLiked : m_isFavorited;
        flag = !flag;
        emit changed();
        const QString text = like ? (flag ? CourseTexts::liked : CourseTexts::unliked)
                                  : (flag ? CourseTexts::favorited : CourseTexts::unfavorited);
        notify(CourseNotice::Tone::Success, text, 1s);
    } catch (const std::exception &error) {
        if (self && !gone())
            notify(CourseNotice::Tone::Error, CourseTexts::actionFailed + courseFailure::shownText(error), 2s);
    }
}

// Shared by the like, favourite and enrolment paths. After a sign-in the course is loaded again,
// which renews the like flags and the enrolment status for that reader; the action that led here
// is not repeated and needs another press.
QCoro::Task<> CourseDetailController::showLoginRequiredDialog(QString actionName)
{
    if (!m_page.promptSignIn)
        co_return;
    QPointer self = this;
    QCoro::Task<bool> prompting = m_page.promptSignIn(std::move(actionName));
    const bool signedIn = co_await std::move(prompting);
    if (!signedIn || !self || gone())
        co_return;
    QCoro::Task<> reloading = loadCourseDetail();
    co_await std::move(reloading);
    if (self && !gone())
        notify(CourseNotice::Tone::Success, CourseTexts::signedIn, 4s);
}

QList<CourseContent> CourseDetailController::buildPlayableCoursePlaylist() const
{
    return CourseFormatting::playablePlaylist(m_course);
}

QCoro::Task<> CourseDetailController::startLearning()
{
    const QList<CourseContent> playlist = buildPlayableCoursePlaylist();
    // Only the first playable lesson is opened. With none, the page switches to the lessons tab,
    // if it has given that callback, and says why nothing plays.
    if (!playlist.isEmpty()) {
        QCoro::Task<> playing = playContent(playlist.first(), true);
        co_await std::move(playing);
        co_return;
    }
    if (m_page.showLessons)
        m_page.showLessons();
    notify(CourseNotice::Tone::Info, CourseTexts::noPlayableLesson, 4s);
}

QCoro::Task<> CourseDetailController::playContent(CourseContent content, bool isOpen)
{
    if (!m_course || !m_page.openLesson)
        co_return;
    LessonPlayerOpening opening;
    opening.contents = buildPlayableCoursePlaylist();
    // Finds the lesson's place by its id: ids a, b, c and a press on b give index 1. A lesson
    // outside the playlist leaves initialIndex at its default.
    for (qsizetype i = 0; i < opening.contents.size(); ++i) {
        if (opening.contents[i].contentId == content.contentId) {
            opening.initialIndex = i;
            break;
        }
    }
    // Moved only now, because the loop above still compares content.contentId.
    opening.content = std::move(content);
    opening.courseTitle = m_course->title;
    opening.courseId = m_course->courseId;
    opening.isOpen = isOpen;
    // Until the status has arrived only the role can give access, so an administrator or editor
    // does not depend on that request.
    opening.hasAccess = (m_enrollmentStatus && m_enrollmentStatus->hasAccess) || isAdministratorOrEditor();
    // The cover stands in only when the thumbnail is absent.
    opening.thumbnailUrl = m_course->thumbnailUrl ? m_course->thumbnailUrl : m_course->coverUrl;
    opening.course = m_course;
    QCoro::Task<> opened = m_page.openLesson(std::move(opening));
    co_await std::move(opened);
}

bool CourseDetailController::isAdministratorOrEditor() const
{
    return m_currentUser && (m_currentUser->isAdmin() || m_currentUser->isEditor());
}

bool CourseDetailController::isAdministrator() const
{
    return m_currentUser && m_currentUser->isAdmin();
}

bool CourseDetailController::canEnroll() const
{
    // The server's window decides; the device's clock is never compared with the dates.
    const bool open = m_enrollmentStatus && m_enrollmentStatus->isEnrollmentOpen;
    qDebug().noquote() << "course enrolment:" << (m_course ? m_course->title : QString()) << "open" << open
                       << "enrolled" << (m_enrollmentStatus && m_enrollmentStatus->hasEnrolled) << "access"
                       << (m_enrollmentStatus && m_enrollmentStatus->hasAccess) << "->" << open;
    return open;
}

CourseBarButton CourseDetailController::barButton() const
{
    // The order of the tests is the rule. Enrolment is offered only to a reader with no access, no
    // role and no earlier request; access or a role comes next, so an approved reader with access
    // sees Start, not Approved. An open course with a request still pending and no access falls
    // through to Pending.
    const bool access = m_enrollmentStatus && m_enrollmentStatus->hasAccess;
    const bool enrolled = m_enrollmentStatus && m_enrollmentStatus->hasEnrolled;
    if (canEnroll() && !access && !isAdministratorOrEditor() && !enrolled)
        return {CourseBarButton::Kind::Enroll, CourseTexts::enrollAction};
    if (access || isAdministratorOrEditor())
        return {CourseBarButton::Kind::Start, CourseTexts::startLearning};
    if (enrolled) {
        const std::optional<EnrollmentStatus> status = m_enrollmentStatus->status;
        if (status == EnrollmentStatus::approved)
            return {CourseBarButton::Kind::Approved, CourseTexts::approved};
        if (status == EnrollmentStatus::rejected)
            return {CourseBarButton::Kind::Rejected, CourseTexts::rejected};
        // Also covers an enrolled reader whose status is missing or is another value; the third
        // field, the clock, is then false.
        return {CourseBarButton::Kind::Pending, CourseTexts::pending, status == EnrollmentStatus::pending};
    }
    // The server's own explanation is preferred, but it passes through serverText(), which falls
    // back to the standard text when no Cyrillic letter is left in it.
    const QString message = m_enrollmentStatus ? m_enrollmentStatus->message.value_or(QString()) : QString();
    return {CourseBarButton::Kind::Unavailable,
        message.isEmpty() ? CourseTexts::unavailable : courseFailure::serverText(message, CourseTexts::unavailable)};
}

QCoro::Task<> CourseDetailController::handleEnrollment()
{
    QPointer self = this;
    const std::shared_ptr<Sources> sources = m_sources;
    // Checked again on the press, since the status may have changed after the button was drawn.
    // The notice has no duration and so uses the toolkit's default.
    if (!canEnroll()) {
        const QString message = m_enrollmentStatus ? m_enrollmentStatus->message.value_or(QString()) : QString();
        notify(CourseNotice::Tone::Warning,
            message.isEmpty() ? CourseTexts::enrollmentClosed
                              : courseFailure::serverText(message, CourseTexts::enrollmentClosed),
            std::nullopt);
        co_return;
    }
    bool loggedIn = false;
    try {
        QCoro::Task<bool> asking = sources->isLoggedIn();
        loggedIn = co_await std::move(asking);
    } catch (const std::exception &error) {
        if (self && !gone())
            notify(CourseNotice::Tone::Error, courseFailure::shownText(error), 3s);
        co_return;
    }
    if (!self || gone())
        co_return;
    // The conditional operator evaluates one branch only. That matters because creating either
    // task already starts it and opens its dialog.
    QCoro::Task<> next = loggedIn ? showEnrollmentPasswordDialog() : showLoginRequiredDialog(CourseTexts::enrollAction);
    co_await std::move(next);
}

EnrollmentDialogModel CourseDetailController::enrollmentDialog() const
{
    EnrollmentDialogModel dialog;
    dialog.courseLine = CourseTexts::enrollingIn + (m_course ? m_course->title : QString());
    dialog.asksPassword = m_enrollmentStatus && m_enrollmentStatus->isEnrollmentOpen;
    // The dates only describe the window. A start alone gives its line plus the note on the
    // missing end, an end alone gives its line plus the "starts now" note, and two dates give two
    // lines. No dates leave the list empty.
    const std::optional<QDateTime> start = m_course ? m_course->enrollmentStartUtc : std::nullopt;
    const std::optional<QDateTime> end = m_course ? m_course->enrollmentEndUtc : std::nullopt;
    if (start)
        dialog.windowLines << CourseTexts::windowStart + CourseFormatting::windowTime(*start);
    if (end)
        dialog.windowLines << CourseTexts::windowEnd + CourseFormatting::windowTime(*end);
    if (end && !start)
        dialog.windowLines << CourseTexts::startsNow;
    if (start && !end)
        dialog.windowLines << CourseTexts::noEnd;
    dialog.needsApproval = m_course && m_course->requireEnrollmentApproval;
    return dialog;
}

QCoro::Task<> CourseDetailController::showEnrollmentPasswordDialog()
{
    if (!m_page.askEnrollment)
        co_return;
    QPointer self = this;
    QCoro::Task<std::optional<QString>> asking = m_page.askEnrollment(enrollmentDialog());
    const std::optional<QString> typed = co_await std::move(asking);
    // No value means the dialog was cancelled, which differs from an empty field: that one still
    // submits.
    if (!typed || !self || gone())
        co_return;
    const QString password = typed->trimmed();
    // Spaces around the password are dropped, and a blank field becomes no password: " ab " sends
    // "ab", while "  " sends none.
    QCoro::Task<> submitting = submitEnrollment(password.isEmpty() ? std::nullopt : std::optional(password));
    co_await std::move(submitting);
}

QCoro::Task<> CourseDetailController::submitEnrollment(std::optional<QString> password)
{
    QPointer self = this;
    const std::shared_ptr<Sources> sources = m_sources;
    notify(CourseNotice::Tone::Info, CourseTexts::enrolling, 1s);
    try {
        QCoro::Task<bool> enrolling = sources->enroll(m_courseId, std::move(password));
        const bool done = co_await std::move(enrolling);
        if (!done || !self || gone())
            co_return;
        // The status is asked for again before the success notice, so the bar can leave the Enroll
        // state. loadEnrollmentStatus() handles its own failures, so a failed reload does not turn
        // a completed enrolment into an error.
        QCoro::Task<> reloading = loadEnrollmentStatus();
        co_await std::move(reloading);
        if (self && !gone())
            notify(CourseNotice::Tone::Success, CourseTexts::enrolled, 3s);
    } catch (const std::exception &error) {
        if (self && !gone())
            notify(CourseNotice::Tone::Error, courseFailure::shownText(error), 3s);
    }
}

QString CourseDetailController::formatDate(const QDateTime &createdAt) const
{
    // The current time comes from the injected clock, so the result can be tested with a fixed
    // time.
    return CourseFormatting::commentDate(createdAt, m_clock.nowLocal());
}

void CourseDetailController::notify(
    CourseNotice::Tone tone, QString text, std::optional<std::chrono::milliseconds> duration)
{
    // Without a callback the message is dropped, so the controller also works before setPage().
    if (m_page.notify)
        m_page.notify(CourseNotice {tone, std::move(text), duration});
}
