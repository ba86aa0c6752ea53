#include "app/services/courses/course_service.h"

#include "app/config/api_config.h"
#include "app/platform/clock.h"
#include "app/platform/http_time_limit.h"
#include "app/storage/token_store.h"

#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

CourseService::Context CourseService::Context::process()
{
    return Context {RoutingHttpClient::Context::process()};
}

CourseService::CourseService(Context context, std::unique_ptr<HttpClient> transport)
    : m_context(std::move(context))
    , m_client(
          RoutingHttpClient::create(m_context.routing, std::move(transport), {m_context.preferences, m_context.tokens}))
{
}

CourseService::~CourseService() = default;

void CourseService::dispose()
{
    m_client.reset();
}

QCoro::Task<HttpResponse> CourseService::sendAuthorized(QUrl url)
{
    HttpRequest request("GET", url);
    request.headers.set("Accept", "application/json");
    // The token goes only to the back end's own HTTPS origins.
    if (url.scheme() == u"https"_s && m_context.routing.api.isAppOrigin(url)) {
        QCoro::Task<QString> reading = TokenStore::trimmedAccessToken(m_context.tokens);
        const QString token = co_await std::move(reading);
        if (!token.isEmpty())
            request.headers.set("Authorization", "Bearer " + token.toUtf8());
    }
    const std::shared_ptr<HttpClient> client = m_client; // stays open while this waits
    if (!client)
        throw std::runtime_error("The course service is closed");
    QCoro::Task<HttpResponse> sending = sendWithin(*client, m_context.routing.clock, kRequestTimeout, request);
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

QCoro::Task<QList<ordered_json>> CourseService::getMyCourses()
{
    QCoro::Task<HttpResponse> sending = sendAuthorized(QUrl(m_context.routing.api.primaryBaseUrl() + kMyCoursesPath));
    const HttpResponse response = co_await std::move(sending);
    if (response.status != 200)
        throw std::runtime_error("Failed to get purchased courses: " + std::to_string(response.status));
    const std::optional<ordered_json> root = json::parseBody(response);
    if (!root)
        throw std::runtime_error("Purchased courses API returned non-JSON");
    QList<ordered_json> courses;
    for (const ordered_json &item : json::unwrapList(*root))
        if (item.is_object())
            courses.append(item);
    co_return courses;
}

QCoro::Task<std::optional<Course>> CourseService::getCourseById(QString courseId)
{
    const QString id = courseId.trimmed();
    // The identifier becomes one path segment: nothing that could climb or add a query.
    if (id.isEmpty() || id.contains(u'/') || id.contains(u'\\') || id == u"."_s || id == u".."_s)
        throw std::runtime_error("Invalid course id");
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(id));
    QCoro::Task<HttpResponse> sending
        = sendAuthorized(QUrl(m_context.routing.api.primaryBaseUrl() + kCoursePath + segment, QUrl::StrictMode));
    const HttpResponse response = co_await std::move(sending);
    if (response.status == 404)
        co_return std::nullopt;
    if (response.status != 200)
        throw std::runtime_error("Failed to get course: " + std::to_string(response.status));
    const std::optional<ordered_json> root = json::parseBody(response);
    if (!root || !json::unwrapObject(*root).is_object())
        throw std::runtime_error("Course API returned non-JSON");
    co_return Course::fromJson(json::unwrapObject(*root));
}

QCoro::Task<QList<Course>> CourseService::fetchCoursePage(int pageSize)
{
    QUrl url(m_context.routing.api.primaryBaseUrl() + kCoursesPath);
    QUrlQuery query;
    query.addQueryItem(u"pageNumber"_s, u"1"_s);
    query.addQueryItem(u"pageSize"_s, QString::number(pageSize));
    query.addQueryItem(u"isPublished"_s, u"true"_s);
    url.setQuery(query);
    QCoro::Task<HttpResponse> sending = sendAuthorized(url);
    const HttpResponse response = co_await std::move(sending);
    if (response.status != 200)
        throw std::runtime_error("Failed to load courses: " + std::to_string(response.status));
    const std::optional<ordered_json> root = json::parseBody(response);
    if (!root)
        throw std::runtime_error("Courses API returned non-JSON");
    QList<Course> courses;
    const ordered_json &body = json::unwrapObject(*root);
    const ordered_json *items = json::find(body, "items");
    if (!items)
        items = json::find(*root, "items");
    if (items && items->is_array())
        for (const ordered_json &item : *items)
            if (item.is_object())
                courses.append(Course::fromJson(item));
    co_return courses;
}

QCoro::Task<QList<Course>> CourseService::getCourses(int pageSize, int retryCount)
{
    for (int attempt = 0;; ++attempt) {
        try {
            QCoro::Task<QList<Course>> fetching = fetchCoursePage(pageSize);
            QList<Course> courses = co_await std::move(fetching);
            co_return courses;
        } catch (const std::exception &) {
            if (attempt >= retryCount)
                throw;
        }
        QCoro::Task<> pausing = m_context.routing.clock.delay(kRetryPauseStep * (attempt + 1));
        co_await std::move(pausing);
    }
}
