#pragma once

#include "app/models/courses/enrollment_status_response.h"
#include "app/services/courses/course_api_client.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The learner's enrolment in a course: its state, and the enrolment itself with the password a course may ask
// for. Refusals become Kazakh texts; no request is repeated and the server's own wording never reaches the user
// on the enrolment path.
class CourseEnrollmentService {
public:
    using Context = CourseApiClient::Context;

    static inline const QString kEnrollmentPath = QStringLiteral("/api/CourseEnrollment/");
    static inline const QString kEnrollPath = QStringLiteral("/api/CourseEnrollment/enroll");

    // users: the user service asked for tokens (a new one when null).
    explicit CourseEnrollmentService(Context context = Context::process(),
        std::unique_ptr<HttpClient> transport = nullptr, std::unique_ptr<UserService> users = nullptr);
    ~CourseEnrollmentService();
    CourseEnrollmentService(const CourseEnrollmentService &) = delete;
    CourseEnrollmentService &operator=(const CourseEnrollmentService &) = delete;

    void dispose();

    // A 404 is a closed record, not a failure.
    QCoro::Task<EnrollmentStatusResponse> getEnrollmentStatus(QString courseId);
    // True, or a failure with the Kazakh text of the refusal. The password is sent only when given (an empty one
    // included) and never logged.
    QCoro::Task<bool> enrollCourse(QString courseId, std::optional<QString> enrollmentPassword = std::nullopt);

    // The server's message trimmed; none when blank or when it holds any CJK character.
    static std::optional<QString> sanitizeServerMessage(const ordered_json *value);
    // The text of a 400 answer, chosen by markers in the raw body.
    static QString mapEnrollmentErrorBody(const QByteArray &body);

private:
    QCoro::Task<HttpHeaders> requestHeaders();

    CourseApiClient m_api;
};
