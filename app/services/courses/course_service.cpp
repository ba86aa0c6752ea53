/*
 * Turns course calls into HTTP requests and their answers into models or thrown texts. Reads go
 * through getWithTimeout, which may refresh the token and send once more after a 401; like,
 * favourite and delete go through toggle and sendOnce, which send one time. An identifier that
 * yields no URL takes the same path as a real 404, so each caller's 404 rule covers it. Only
 * getCourses repeats failed attempts, on top of that refresh.
 */
#include "app/services/courses/course_service.h"

#include "app/services/account/user_service.h"
#include "app/services/server_access/account_security_client.h"
#include "app/utils/async/clock.h"
#include "app/utils/json/json_capped.h"
#include "app/utils/network/url_encoding.h"

#include <QDebug>
#include <QUrlQuery>
#include <algorithm>
#include <stdexcept>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

QString statusText(const HttpResponse &response)
{
    return QString::number(response.status);
}

// Whether the answer declares a JSON body; an answer without a content type does not.
bool declaresJson(const HttpResponse &response)
{
    const std::optional<QByteArray> type = response.headers.value("content-type");
    return type && type->toLower().contains("application/json");
}

bool declaresHtml(const HttpResponse &response)
{
    const std::optional<QByteArray> type = response.headers.value("content-type");
    return type && type->toLower().contains("text/html");
}

// The body as a JSON array of objects, each read by read; fails with the text otherwise.
template<typename T, typename Read>
QList<T> listOfObjects(const HttpResponse &response, const QString &notAList, Read read)
{
    const std::optional<ordered_json> root = json::parseBody(response);
    if (!root || !root->is_array())
        CourseApiClient::fail(notAList);
    QList<T> items;
    for (const ordered_json &item : *root) {
        if (!item.is_object())
            CourseApiClient::fail(notAList);
        items.append(read(item));
    }
    return items;
}

void logCourses(const QString &line)
{
    qDebug().noquote() << u"[CourseService] "_s + line;
}

} // namespace

CourseService::CourseService(Context context, std::unique_ptr<HttpClient> transport, std::unique_ptr<UserService> users)
    : m_api(std::move(context), std::move(transport), std::move(users))
{
}

CourseService::~CourseService() = default;

void CourseService::dispose()
{
    m_api.dispose();
}

QCoro::Task<HttpHeaders> CourseService::requestHeaders(std::optional<QString> token)
{
    QCoro::Task<HttpHeaders> building = m_api.headers("application/json", true, std::move(token));
    HttpHeaders headers = co_await std::move(building);
    co_return headers;
}

// The limit is given to each send separately, so a repeated call may spend up to 60 s in its two
// requests, plus the time for the token and its refresh. The second answer is returned whatever it
// is: another 401 starts no further round.
QCoro::Task<HttpResponse> CourseService::getWithTimeout(std::optional<QUrl> url)
{
    if (!url)
        co_return CourseApiClient::notFound();
    QCoro::Task<std::optional<QString>> asking = m_api.token(true);
    const std::optional<QString> token = co_await std::move(asking);
    QCoro::Task<HttpHeaders> heading = requestHeaders(token);
    HttpHeaders headers = co_await std::move(heading);
    // headers is passed as a copy, because the repeat below reuses it with a new Authorization
    // value.
    QCoro::Task<HttpResponse> sending = m_api.send("GET", url, headers, {}, kRequestTimeout);
    HttpResponse response = co_await std::move(sending);
    // A restriction was already handled by the chain below: a new token would not help.
    if (response.status != 401 || !token || response.headers.contains(AccountSecurityClient::kRestrictionHeader))
        co_return response;
    QCoro::Task<std::optional<QString>> refreshing = m_api.users().refreshAuthToken(token);
    const std::optional<QString> refreshed = co_await std::move(refreshing);
    // Without a usable new token the first 401 goes back, and the caller raises its failure from
    // that status.
    if (!refreshed || refreshed->isEmpty())
        co_return response;
    headers.set("Authorization", "Bearer " + refreshed->toUtf8());
    QCoro::Task<HttpResponse> repeating = m_api.send("GET", url, headers, {}, kRequestTimeout);
    HttpResponse repeated = co_await std::move(repeating);
    co_return repeated;
}

// Hands a 401 straight back with no refresh, so toggle can raise the rule's sign-in text and the
// change is not sent a second time from here.
QCoro::Task<HttpResponse> CourseService::sendOnce(QByteArray method, std::optional<QUrl> url)
{
    if (!url)
        co_return CourseApiClient::notFound();
    QCoro::Task<std::optional<QString>> asking = m_api.token(true);
    const std::optional<QString> token = co_await std::move(asking);
    QCoro::Task<HttpHeaders> heading = requestHeaders(token);
    HttpHeaders headers = co_await std::move(heading);
    QCoro::Task<HttpResponse> sending = m_api.send(std::move(method), url, std::move(headers), {}, kRequestTimeout);
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

// Answers it cannot accept become exceptions, which getCourses treats as a failed attempt. A
// negative pageSize is raised to 0 before the cast to size_t, as -1 would otherwise turn into the
// largest size_t and lift the cap.
QCoro::Task<QList<Course>> CourseService::fetchCoursePage(QUrl url, int pageSize)
{
    QCoro::Task<HttpResponse> sending = getWithTimeout(url);
    const HttpResponse response = co_await std::move(sending);
    logCourses(u"course list answered "_s + statusText(response));
    if (response.status == 404)
        CourseApiClient::fail(u"Course feature not enabled"_s);
    if (response.status == 500)
        CourseApiClient::fail(u"Internal server error (500)"_s);
    if (response.status != 200)
        CourseApiClient::fail(u"Failed to get courses: "_s + statusText(response));
    // Looser than declaresJson: an answer with no content type passes here and is left for the
    // parser to judge.
    const std::optional<QByteArray> type = response.headers.value("content-type");
    if (type && !type->toLower().contains("application/json"))
        CourseApiClient::fail(u"API returned non-JSON response"_s);
    // No further than the courses asked for: the page is read on the UI thread, and 100,000 held it for seconds.
    const std::optional<ordered_json> root = json::parseCapped(
        std::string_view(response.body.constData(), size_t(response.body.size())), size_t(std::max(pageSize, 0)));
    if (!root)
        CourseApiClient::fail(u"API returned non-JSON response"_s);
    if (!root->is_object())
        CourseApiClient::fail(u"Course list reply is not an object"_s);
    const auto items = root->find("items");
    QList<Course> courses;
    // A missing or null "items" is an empty page rather than a failure, so getCourses returns it
    // without another attempt.
    if (items == root->end() || items->is_null())
        co_return courses;
    if (!items->is_array())
        CourseApiClient::fail(u"Course list items are not a list"_s);
    for (const ordered_json &item : *items) {
        if (!item.is_object())
            CourseApiClient::fail(u"Course list item is not an object"_s);
        courses.append(Course::fromJson(item));
    }
    co_return courses;
}

// With the default retryCount of 2 there are three attempts, with 1 s before the second and 2 s
// before the third. Each attempt may itself send twice when getWithTimeout refreshes the token, so
// one call can reach six GETs.
QCoro::Task<QList<Course>> CourseService::getCourses(int pageSize, int retryCount)
{
    if (retryCount < 0)
        CourseApiClient::fail(u"获取课程列表失败"_s);
    QUrl url = m_api.url(kCoursesPath);
    QUrlQuery query;
    query.addQueryItem(u"pageNumber"_s, u"1"_s);
    query.addQueryItem(u"pageSize"_s, QString::number(pageSize));
    query.addQueryItem(u"isPublished"_s, u"true"_s);
    url.setQuery(query);
    const int attempts = retryCount + 1;
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) {
            // The pause sits at the start of the next pass because co_await is not allowed inside
            // a catch handler.
            QCoro::Task<> pausing = m_api.clock().delay(kRetryPauseStep * attempt);
            co_await std::move(pausing);
        }
        // A 404, a 500 and an unreadable body all arrive here as std::runtime_error, so each of
        // them is tried again.
        try {
            QCoro::Task<QList<Course>> fetching = fetchCoursePage(url, pageSize);
            QList<Course> courses = co_await std::move(fetching);
            co_return courses;
        } catch (const std::exception &error) {
            logCourses(u"course list attempt %1 of %2 failed: %3"_s.arg(attempt + 1)
                           .arg(attempts)
                           .arg(QString::fromUtf8(error.what())));
            if (attempt + 1 >= attempts)
                throw;
        }
    }
}

// The status is judged first, then the content type, then the JSON shape. An identifier without a
// URL ends as none, with no request sent.
QCoro::Task<std::optional<Course>> CourseService::getCourseById(QString courseId)
{
    QCoro::Task<HttpResponse> sending = getWithTimeout(m_api.urlWithId(kCoursePath, courseId));
    const HttpResponse response = co_await std::move(sending);
    logCourses(u"course %1 answered %2"_s.arg(courseId, statusText(response)));
    if (response.status == 404)
        co_return std::nullopt;
    if (response.status != 200)
        CourseApiClient::fail(u"获取课程详情失败: "_s + statusText(response));
    if (!declaresJson(response))
        CourseApiClient::fail(u"Course details API returned non-JSON"_s);
    const std::optional<ordered_json> root = json::parseBody(response);
    if (!root || !root->is_object())
        CourseApiClient::fail(u"Course details reply is not an object"_s);
    co_return Course::fromJson(*root);
}

// Asks for the first page of 50 and no further one. Unlike in getCourseById, a 404 is a failure
// here, so an identifier without a URL ends in "Failed to get comments: 404".
QCoro::Task<QList<CourseComment>> CourseService::getCourseComments(QString courseId)
{
    std::optional<QUrl> url = m_api.urlWithId(kCoursePath, courseId, u"/comments"_s);
    if (url)
        url->setQuery(u"pageNumber=1&pageSize=50"_s);
    QCoro::Task<HttpResponse> sending = getWithTimeout(url);
    const HttpResponse response = co_await std::move(sending);
    logCourses(u"comments of %1 answered %2"_s.arg(courseId, statusText(response)));
    if (response.status != 200)
        CourseApiClient::fail(u"Failed to get comments: "_s + statusText(response));
    if (!declaresJson(response))
        CourseApiClient::fail(u"Comments API returned non-JSON"_s);
    Clock &clock = m_api.clock();
    co_return listOfObjects<CourseComment>(response, u"Comments reply is not a list"_s,
        [&clock](const ordered_json &item) { return CourseComment::fromJson(item, clock); });
}

QCoro::Task<std::optional<ContentPlayModel>> CourseService::getContentPlayInfo(QString courseId, QString contentId)
{
    std::optional<QUrl> url;
    // urlWithId checks and encodes only courseId; contentId travels inside the suffix, so it needs
    // its own check and encoding. With contentId ".." the URL stays empty and the result is none,
    // with no request sent.
    if (CourseApiClient::isPathSegment(contentId))
        url = m_api.urlWithId(kCoursePath, courseId, u"/contents/"_s + encodePathSegment(contentId) + u"/play"_s);
    QCoro::Task<HttpResponse> sending = getWithTimeout(url);
    const HttpResponse response = co_await std::move(sending);
    logCourses(u"play information of %1/%2 answered %3"_s.arg(courseId, contentId, statusText(response)));
    if (response.status == 404)
        co_return std::nullopt;
    if (response.status != 200)
        CourseApiClient::fail(u"Failed to get play info: "_s + statusText(response));
    if (!declaresJson(response))
        CourseApiClient::fail(u"Play info API returned non-JSON"_s);
    const std::optional<ordered_json> root = json::parseBody(response);
    // A body that does not parse is a failure, while valid JSON of another shape, such as an
    // array, means no play information.
    if (!root)
        CourseApiClient::fail(u"Play info API returned non-JSON"_s);
    if (!root->is_object())
        co_return std::nullopt;
    co_return ContentPlayModel::fromJson(*root);
}

// The reply is a bare array here, not an object with "items" as in fetchCoursePage; an empty array
// gives an empty list.
QCoro::Task<QList<Course>> CourseService::getMyCourses()
{
    QCoro::Task<HttpResponse> sending = getWithTimeout(m_api.url(kMyCoursesPath));
    const HttpResponse response = co_await std::move(sending);
    logCourses(u"my courses answered "_s + statusText(response));
    if (response.status != 200)
        CourseApiClient::fail(u"Failed to get purchased courses: "_s + statusText(response));
    if (!declaresJson(response))
        CourseApiClient::fail(u"Purchased courses API returned non-JSON"_s);
    co_return listOfObjects<Course>(response, u"Purchased courses reply is not a list"_s, &Course::fromJson);
}

// Shared by the five calls below, which differ only in method, URL and rule. The 401 test comes
// before the HTML one, so a sign-in refusal sent as a web page still gives the sign-in text. A 204
// counts only where the rule accepts it: for likeCourse it ends in "Like failed: 204".
QCoro::Task<bool> CourseService::toggle(QByteArray method, std::optional<QUrl> url, ToggleRule rule)
{
    QCoro::Task<HttpResponse> sending = sendOnce(method, url);
    const HttpResponse response = co_await std::move(sending);
    logCourses(
        u"%1 %2 answered %3"_s.arg(QString::fromLatin1(method), url ? url->path() : QString(), statusText(response)));
    if (response.status == 200 || (rule.acceptsNoContent && response.status == 204))
        co_return true;
    if (response.status == 401)
        CourseApiClient::fail(rule.unauthorized);
    if (!rule.htmlPage.isEmpty() && declaresHtml(response))
        CourseApiClient::fail(rule.htmlPage);
    CourseApiClient::fail(rule.failedPrefix + statusText(response));
}

// Not a coroutine itself: it hands on toggle's task. toggle takes its arguments by value, so
// nothing in that task refers to courseId after the return.
QCoro::Task<bool> CourseService::likeCourse(QString courseId)
{
    return toggle("POST", m_api.urlWithId(kCoursePath, courseId, u"/like"_s),
        {false, u"Please login first"_s, u"API returned error page"_s, u"Like failed: "_s});
}

// The empty htmlPage switches the page check off, so an HTML 500 gives the prefix followed by 500.
QCoro::Task<bool> CourseService::unlikeCourse(QString courseId)
{
    return toggle(
        "DELETE", m_api.urlWithId(kCoursePath, courseId, u"/like"_s), {false, u"请先登录"_s, {}, u"取消点赞失败: "_s});
}

QCoro::Task<bool> CourseService::favoriteCourse(QString courseId)
{
    return toggle("POST", m_api.urlWithId(kCoursePath, courseId, u"/favorite"_s),
        {false, u"Please login first"_s, u"API返回了错误页面，请检查登录状态"_s, u"收藏失败: "_s});
}

QCoro::Task<bool> CourseService::unfavoriteCourse(QString courseId)
{
    return toggle("DELETE", m_api.urlWithId(kCoursePath, courseId, u"/favorite"_s),
        {false, u"请先登录"_s, {}, u"取消收藏失败: "_s});
}

// The URL is the course's own, with no suffix, so the DELETE method alone sets it apart from
// getCourseById's read. This is the one rule that accepts a 204.
QCoro::Task<bool> CourseService::deleteCourse(QString courseId)
{
    return toggle(
        "DELETE", m_api.urlWithId(kCoursePath, courseId), {true, u"请先登录，或检查权限"_s, {}, u"删除课程失败: "_s});
}
