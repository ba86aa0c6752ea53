#pragma once

#include "app/models/courses/content_play_model.h"
#include "app/models/courses/course.h"
#include "app/models/courses/course_comment.h"
#include "app/services/courses/course_api_client.h"

#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The client of the back end's course endpoints: the published list, one course, its comments, a lesson's play
// information, like, favourite and delete, and the learner's own courses. Every failure is thrown as
// std::runtime_error with its text (time-outs and network errors as they come); nothing is cached. Each owner
// makes its own instance and disposes of it.
class CourseService {
public:
    using Context = CourseApiClient::Context;

    static constexpr std::chrono::seconds kRequestTimeout {30};
    // The pause before attempt n (n >= 1) of getCourses is n times this.
    static constexpr std::chrono::seconds kRetryPauseStep {1};
    static inline const QString kCoursesPath = QStringLiteral("/api/Course");
    static inline const QString kCoursePath = QStringLiteral("/api/Course/");
    static inline const QString kMyCoursesPath = QStringLiteral("/api/Course/my-courses");

    // users: the user service asked for tokens and refreshes (a new one when null).
    explicit CourseService(Context context = Context::process(), std::unique_ptr<HttpClient> transport = nullptr,
        std::unique_ptr<UserService> users = nullptr);
    // The application's, owned by its services' owner.
    static CourseService &instance();
    ~CourseService();
    CourseService(const CourseService &) = delete;
    CourseService &operator=(const CourseService &) = delete;

    // Closes the client chain; no request may follow.
    void dispose();

    // The first page of published courses, in up to retryCount + 1 attempts with growing pauses; the last
    // attempt's failure is thrown. A negative retryCount fails without a request.
    QCoro::Task<QList<Course>> getCourses(int pageSize, int retryCount = 2);
    // None when the server answers 404.
    QCoro::Task<std::optional<Course>> getCourseById(QString courseId);
    QCoro::Task<QList<CourseComment>> getCourseComments(QString courseId);
    // None on 404 or when the reply is JSON but no object.
    QCoro::Task<std::optional<ContentPlayModel>> getContentPlayInfo(QString courseId, QString contentId);
    QCoro::Task<QList<Course>> getMyCourses();
    // True, or a failure: these never answer false.
    QCoro::Task<bool> likeCourse(QString courseId);
    QCoro::Task<bool> unlikeCourse(QString courseId);
    QCoro::Task<bool> favoriteCourse(QString courseId);
    QCoro::Task<bool> unfavoriteCourse(QString courseId);
    QCoro::Task<bool> deleteCourse(QString courseId);

private:
    struct ToggleRule {
        bool acceptsNoContent = false;
        QString unauthorized;
        // The failure for an HTML answer; empty: judged by the status alone.
        QString htmlPage;
        QString failedPrefix;
    };

    // GET with the headers and a 30 s limit; a 401 not marked as a restriction is sent once more with a
    // refreshed token.
    QCoro::Task<HttpResponse> getWithTimeout(std::optional<QUrl> url);
    // POST (no body) or DELETE with the headers and a 30 s limit, never repeated.
    QCoro::Task<HttpResponse> sendOnce(QByteArray method, std::optional<QUrl> url);
    QCoro::Task<HttpHeaders> requestHeaders(std::optional<QString> token);
    // No more courses than `pageSize` are read of the page.
    QCoro::Task<QList<Course>> fetchCoursePage(QUrl url, int pageSize);
    QCoro::Task<bool> toggle(QByteArray method, std::optional<QUrl> url, ToggleRule rule);

    CourseApiClient m_api;
};
