#pragma once

#include "app/models/courses/course.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/utils/json/json.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <qcoro/qcorotask.h>

class KvStore;
class TokenStore;

// The learner's course list from the back end, as far as the profile counts it; the course screens extend it.
// Each owner makes its own instance, with its own client chain, and disposes of it.
class CourseService {
public:
    static constexpr std::chrono::seconds kRequestTimeout {30};
    static inline const QString kMyCoursesPath = QStringLiteral("/api/Course/my-courses");
    static inline const QString kCoursePath = QStringLiteral("/api/Course/");
    static inline const QString kCoursesPath = QStringLiteral("/api/Course");
    // The pause before retry n (1-based) of getCourses is n times this.
    static constexpr std::chrono::seconds kRetryPauseStep {1};

    struct Context {
        RoutingHttpClient::Context routing;
        // Null: the process's key-value store and token store.
        std::shared_ptr<KvStore> preferences {};
        TokenStore *tokens = nullptr;

        static Context process();
    };

    explicit CourseService(Context context = Context::process(), std::unique_ptr<HttpClient> transport = nullptr);
    // The application's, owned by its services' owner.
    static CourseService &instance();
    ~CourseService();
    CourseService(const CourseService &) = delete;
    CourseService &operator=(const CourseService &) = delete;

    void dispose();

    // The learner's courses as JSON objects (bare list or under items/data/result/value); throws
    // std::runtime_error for another status than 200 or a body that is not JSON.
    QCoro::Task<QList<ordered_json>> getMyCourses();
    // The course (bare or under data/result/item); none when the server answers 404; throws std::runtime_error
    // for another status than 200, a body that is not a JSON object, or an identifier that is no path segment.
    QCoro::Task<std::optional<Course>> getCourseById(QString courseId);
    // The first page of published courses; tried retryCount more times after a failure, with growing pauses.
    // A reply without "items" gives an empty list; throws the last failure when every attempt fails.
    QCoro::Task<QList<Course>> getCourses(int pageSize, int retryCount = 2);

private:
    QCoro::Task<HttpResponse> sendAuthorized(QUrl url);
    QCoro::Task<QList<Course>> fetchCoursePage(int pageSize);

    Context m_context;
    std::shared_ptr<HttpClient> m_client;
};
