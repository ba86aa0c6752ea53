#pragma once

#include "app/controllers/courses/lesson_player_controller.h"
#include "app/models/courses/content_comment.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;

// The lesson's comments beside the player, and the enrolment the access panel offers while the lesson is refused:
// the list with its loading flag, sending a comment, likes, enrolling with the course's optional password and
// signing in. Widget-free; the page shows its state and does what `Page` asks.
class LessonDiscussionController : public QObject {
    Q_OBJECT

public:
    using Sources = LessonDiscussionSources;

    // What the page does for the controller.
    struct Page {
        std::function<void(LessonPlayerNotice notice)> notify;
        std::function<void()> clearComment;
        std::function<void()> clearPassword;
        // Opens the sign-in page: true after a sign-in, none when it was closed.
        std::function<QCoro::Task<std::optional<bool>>()> signIn;
    };

    LessonDiscussionController(
        Sources sources, Clock &clock, std::shared_ptr<LessonPlayerController> player, QObject *parent = nullptr);

    void setPage(Page page) { m_page = std::move(page); }

    QCoro::Task<> loadComments();
    // Sends the trimmed text as a comment; a blank text, or one past the comment limit, is refused with a note and
    // nothing is sent.
    QCoro::Task<> submitComment(QString text);
    // Likes or unlikes, then reloads the list.
    QCoro::Task<> toggleCommentLike(ContentComment comment);
    // Enrols with the trimmed password (none when empty), then reloads the enrolment status.
    QCoro::Task<> submitEnrollment(QString password);
    // Signs in; after a sign-in the user is loaded again and the player prepared again.
    QCoro::Task<> promptLogin();

    const QList<ContentComment> &comments() const { return m_comments; }
    bool isLoadingComments() const { return m_isLoadingComments; }
    bool isSubmittingComment() const { return m_isSubmittingComment; }
    bool isEnrolling() const { return m_isEnrolling; }
    bool isSignedIn() const;
    bool isEnrollmentOpen() const;
    QDateTime now() const;

signals:
    void changed();

private:
    void notify(LessonPlayerNotice::Tone tone, QString text, std::chrono::milliseconds duration);
    QString failureText(const std::exception &error) const;

    std::shared_ptr<Sources> m_sources;
    Clock &m_clock;
    std::shared_ptr<LessonPlayerController> m_player;
    Page m_page;
    QList<ContentComment> m_comments;
    bool m_isLoadingComments = false;
    bool m_isSubmittingComment = false;
    bool m_isEnrolling = false;
};
