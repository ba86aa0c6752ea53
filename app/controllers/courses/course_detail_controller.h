#pragma once

#include "app/controllers/courses/lesson_player_opening.h"
#include "app/models/account/user_model.h"
#include "app/models/courses/course.h"
#include "app/models/courses/course_comment.h"
#include "app/models/courses/enrollment_status_response.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;

// A message the course page shows in a snack bar.
struct CourseNotice {
    enum class Tone { Success, Error, Info, Warning };
    Tone tone = Tone::Info;
    QString text;
    // None: the toolkit's default length.
    std::optional<std::chrono::milliseconds> duration {};
};

// What the enrolment dialog shows.
struct EnrollmentDialogModel {
    QString courseLine;
    bool asksPassword = false;
    // "Басталуы: …", "Аяқталуы: …" and the note on a missing end; empty: no window box.
    QStringList windowLines;
    bool needsApproval = false;
};

// The button of the page's bottom bar, by the first rule that holds.
struct CourseBarButton {
    enum class Kind { Enroll, Start, Approved, Rejected, Pending, Unavailable };
    Kind kind = Kind::Unavailable;
    QString text;
    // The pending state shows its clock only when the server said "pending".
    bool clockIcon = false;
    bool enabled() const { return kind == Kind::Enroll || kind == Kind::Start; }
};

// The course page without widgets: the record shown at once and refreshed, comments, the user, the enrolment
// status (one request at a time), like and favourite without optimistic change, the playlist, the bottom bar and
// enrolment. Every answer that comes after dispose() is dropped.
class CourseDetailController : public QObject {
    Q_OBJECT

public:
    // The services the page owns; each function returns the task of an object the sources keep alive.
    struct Sources {
        std::function<QCoro::Task<std::optional<Course>>(QString courseId)> courseById;
        std::function<QCoro::Task<QList<CourseComment>>(QString courseId)> comments;
        std::function<QCoro::Task<EnrollmentStatusResponse>(QString courseId)> enrollmentStatus;
        std::function<QCoro::Task<bool>(QString courseId, std::optional<QString> password)> enroll;
        std::function<QCoro::Task<bool>(QString courseId)> like;
        std::function<QCoro::Task<bool>(QString courseId)> unlike;
        std::function<QCoro::Task<bool>(QString courseId)> favorite;
        std::function<QCoro::Task<bool>(QString courseId)> unfavorite;
        std::function<QCoro::Task<std::optional<UserModel>>()> currentUser;
        std::function<QCoro::Task<bool>()> isLoggedIn;
        std::function<void()> dispose {};
    };

    // What the page does for the controller.
    struct Page {
        // The sign-in prompt for the action; true once the sign-in screen answered true.
        std::function<QCoro::Task<bool>(QString actionName)> promptSignIn;
        // The enrolment dialog; none when cancelled, else the field's text as typed.
        std::function<QCoro::Task<std::optional<QString>>(EnrollmentDialogModel dialog)> askEnrollment;
        std::function<QCoro::Task<>(LessonPlayerOpening opening)> openLesson;
        std::function<void(CourseNotice notice)> notify;
        // Switches to the lessons tab.
        std::function<void()> showLessons;
    };

    CourseDetailController(Sources sources, Clock &clock, QString courseId, std::optional<Course> course,
        QObject *parent = nullptr);
    ~CourseDetailController() override;

    void setPage(Page page) { m_page = std::move(page); }
    // Starts loading the user and the course, without waiting.
    void initState();
    void dispose();

    QCoro::Task<> loadCurrentUser();
    QCoro::Task<> loadCourseDetail();
    QCoro::Task<> loadEnrollmentStatus();
    QCoro::Task<> toggleLike();
    QCoro::Task<> toggleFavorite();
    QCoro::Task<> startLearning();
    QCoro::Task<> playContent(CourseContent content, bool isOpen);
    QCoro::Task<> handleEnrollment();
    QCoro::Task<> submitEnrollment(std::optional<QString> password);

    bool canEnroll() const;
    CourseBarButton barButton() const;
    EnrollmentDialogModel enrollmentDialog() const;
    QList<CourseContent> buildPlayableCoursePlaylist() const;
    bool isAdministratorOrEditor() const;
    bool isAdministrator() const;
    QString formatDate(const QDateTime &createdAt) const;

    const QString &courseId() const { return m_courseId; }
    const std::optional<Course> &course() const { return m_course; }
    const QList<CourseComment> &comments() const { return m_comments; }
    const std::optional<UserModel> &currentUser() const { return m_currentUser; }
    const std::optional<EnrollmentStatusResponse> &enrollmentStatus() const { return m_enrollmentStatus; }
    bool isLoading() const { return m_isLoading; }
    const QString &error() const { return m_error; }
    bool isLiked() const { return m_isLiked; }
    bool isFavorited() const { return m_isFavorited; }

signals:
    void changed();

private:
    enum class Toggle { Like, Favorite };
    QCoro::Task<> toggle(Toggle which);
    QCoro::Task<> showLoginRequiredDialog(QString actionName);
    QCoro::Task<> showEnrollmentPasswordDialog();
    void notify(CourseNotice::Tone tone, QString text, std::optional<std::chrono::milliseconds> duration);
    bool gone() const { return m_disposed; }

    std::shared_ptr<Sources> m_sources;
    Clock &m_clock;
    QString m_courseId;
    Page m_page;
    std::optional<Course> m_course;
    QList<CourseComment> m_comments;
    std::optional<UserModel> m_currentUser;
    bool m_isLoading = true;
    QString m_error;
    bool m_isLiked = false;
    bool m_isFavorited = false;
    std::optional<EnrollmentStatusResponse> m_enrollmentStatus;
    bool m_isLoadingEnrollmentStatus = false;
    bool m_disposed = false;
};
