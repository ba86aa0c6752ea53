/*
 * Runs the comment list, the enrolment form and the sign-in step of the lesson page as coroutines.
 * Each operation calls a source or the shared player, updates its state and emits changed() so
 * that the page redraws, with messages going out through the page's callbacks. The controller may
 * be destroyed while a request is pending, so the coroutines hold what they need in locals and
 * test a QPointer before they touch members again. The player must not be null, and the clock must
 * outlive the controller.
 */
#include "app/controllers/courses/lesson_discussion_controller.h"

#include "app/controllers/courses/course_failure_text.h"
#include "app/controllers/courses/lesson_access_rules.h"
#include "app/controllers/courses/lesson_player_texts.h"
#include "app/utils/async/clock.h"

#include <QDebug>
#include <QPointer>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

LessonDiscussionController::LessonDiscussionController(
    Sources sources, Clock &clock, std::shared_ptr<LessonPlayerController> player, QObject *parent)
    : QObject(parent)
    , m_sources(std::make_shared<Sources>(std::move(sources)))
    , m_clock(clock)
    , m_player(std::move(player))
{
}

bool LessonDiscussionController::isSignedIn() const
{
    return m_player->currentUser() && m_player->currentUser()->isLoggedIn();
}

QDateTime LessonDiscussionController::now() const
{
    // The clock counts microseconds and QDateTime takes milliseconds, hence the division.
    return QDateTime::fromMSecsSinceEpoch(m_clock.nowUtcMicros() / 1000, QTimeZone::utc());
}

bool LessonDiscussionController::isEnrollmentOpen() const
{
    return lessonAccess::isEnrollmentOpen(m_player->enrollmentStatus(), m_player->opening().course, now());
}

void LessonDiscussionController::notify(LessonPlayerNotice::Tone tone, QString text, std::chrono::milliseconds duration)
{
    // The page's callbacks are optional, and calling an empty std::function would throw.
    if (m_page.notify)
        m_page.notify({tone, std::move(text), duration});
}

QString LessonDiscussionController::failureText(const std::exception &error) const
{
    return courseFailure::shownText(error);
}

QCoro::Task<> LessonDiscussionController::loadComments()
{
    // Turns null when the controller is destroyed, which is how the code after the await learns
    // that its members are gone.
    QPointer self = this;
    const std::shared_ptr<Sources> sources = m_sources;
    m_isLoadingComments = true;
    emit changed();
    try {
        QCoro::Task<QList<ContentComment>> loading = sources->comments(m_player->opening().content.contentId);
        QList<ContentComment> comments = co_await std::move(loading);
        if (!self)
            co_return;
        m_comments = std::move(comments);
    } catch (const std::exception &error) {
        // The raw error goes to the log only. The reader gets no message, and the list loaded
        // earlier stays on screen.
        qDebug().noquote() << LessonPlayerTexts::commentsLoadFailed + QString::fromUtf8(error.what());
        if (!self)
            co_return;
    }
    // Reached after success and failure alike, so the loading flag cannot stay set while the
    // controller lives.
    m_isLoadingComments = false;
    emit changed();
}

QCoro::Task<> LessonDiscussionController::submitComment(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        notify(LessonPlayerNotice::Tone::Info, LessonPlayerTexts::commentHint, 4s);
        co_return;
    }
    // The limit applies after trimming, so 1000 characters surrounded by spaces pass and 1001 are
    // refused.
    if (trimmed.size() > lessonAccess::kCommentLimit) {
        notify(LessonPlayerNotice::Tone::Info, LessonPlayerTexts::commentTooLong.arg(lessonAccess::kCommentLimit), 4s);
        co_return;
    }
    QPointer self = this;
    const std::shared_ptr<Sources> sources = m_sources;
    m_isSubmittingComment = true;
    emit changed();
    try {
        QCoro::Task<ContentComment> sending = sources->addComment(trimmed, m_player->opening().content.contentId);
        ContentComment comment = co_await std::move(sending);
        if (!self)
            co_return;
        // The server's copy of the comment goes to the top directly, with no reload of the list.
        m_comments.prepend(std::move(comment));
        // The field is cleared only once the comment is accepted, so a failed attempt leaves the
        // text there to send again.
        if (m_page.clearComment)
            m_page.clearComment();
        m_isSubmittingComment = false;
        emit changed();
        notify(LessonPlayerNotice::Tone::Success, LessonPlayerTexts::commentSent, 4s);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_isSubmittingComment = false;
        emit changed();
        notify(LessonPlayerNotice::Tone::Error, LessonPlayerTexts::commentNotSent + failureText(error), 4s);
    }
}

// The comment is taken by value because it must survive the suspension, and the reload replaces
// the list it came from.
QCoro::Task<> LessonDiscussionController::toggleCommentLike(ContentComment comment)
{
    QPointer self = this;
    const std::shared_ptr<Sources> sources = m_sources;
    try {
        QCoro::Task<> toggling
            = comment.isLiked ? sources->unlikeComment(comment.commentId) : sources->likeComment(comment.commentId);
        co_await std::move(toggling);
        if (!self)
            co_return;
        // The reload handles its own request failures, so a failed one is logged and not reported
        // as a failed like. No member is used after it, so no further test of self is needed.
        QCoro::Task<> reloading = loadComments();
        co_await std::move(reloading);
    } catch (const std::exception &error) {
        if (self)
            notify(LessonPlayerNotice::Tone::Error, LessonPlayerTexts::actionFailed + failureText(error), 4s);
    }
}

QCoro::Task<> LessonDiscussionController::submitEnrollment(QString password)
{
    // A second press while a request is running does nothing. The flag is set before the first
    // await, which leaves no gap between test and set.
    if (m_isEnrolling)
        co_return;
    QPointer self = this;
    const std::shared_ptr<Sources> sources = m_sources;
    // Keeps the player alive through the reload even if the controller goes away.
    const std::shared_ptr<LessonPlayerController> player = m_player;
    m_isEnrolling = true;
    emit changed();
    const QString trimmed = password.trimmed();
    const std::optional<QString> sent = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    try {
        QCoro::Task<bool> enrolling = sources->enroll(player->opening().courseId, sent);
        co_await std::move(enrolling);
        if (!self)
            co_return;
        if (m_page.clearPassword)
            m_page.clearPassword();
        // The status is loaded before the message, so the success note comes only after the reload
        // has returned.
        QCoro::Task<> reloading = player->loadEnrollmentStatus();
        co_await std::move(reloading);
        if (!self)
            co_return;
        notify(LessonPlayerNotice::Tone::Success, LessonPlayerTexts::enrolled, 3s);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        notify(LessonPlayerNotice::Tone::Error, failureText(error), 3s);
    }
    // Both outcomes come here, so the form can be used again after a failure.
    m_isEnrolling = false;
    emit changed();
}

QCoro::Task<> LessonDiscussionController::promptLogin()
{
    if (!m_page.signIn)
        co_return;
    QPointer self = this;
    const std::shared_ptr<LessonPlayerController> player = m_player;
    QCoro::Task<std::optional<bool>> signing = m_page.signIn();
    const std::optional<bool> signedIn = co_await std::move(signing);
    // Stops when the page was closed and also when the answer is false; an empty optional differs
    // from true.
    if (!self || signedIn != true)
        co_return;
    // The user is loaded before the player is prepared again, so the preparation runs after the
    // sign-in has been taken up. Failures here are not caught and reach whoever awaits the task.
    QCoro::Task<> loadingUser = player->loadCurrentUser();
    co_await std::move(loadingUser);
    if (!self)
        co_return;
    QCoro::Task<> preparing = player->initializePlayer();
    co_await std::move(preparing);
}
