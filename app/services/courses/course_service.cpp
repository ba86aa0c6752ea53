#include "app/services/courses/course_service.h"

#include "app/config/api_config.h"
#include "app/platform/http_time_limit.h"
#include "app/storage/token_store.h"

#include <QUrl>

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
        TokenStore *tokens = m_context.tokens;
        if (!tokens) {
            QCoro::Task<TokenStore *> opening = TokenStore::getInstance();
            tokens = co_await std::move(opening);
        }
        QCoro::Task<std::optional<QString>> reading = tokens->readToken();
        const QString token = (co_await std::move(reading)).value_or(QString()).trimmed();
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
