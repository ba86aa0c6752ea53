/*
 * Carries out the comment operations of a lesson as single HTTP requests over a CourseApiClient.
 * Each public operation builds its address from an identifier, hands it to exchange, which adds
 * the headers, sends and checks the status, and then reads the reply if it needs one. Failures
 * inside an operation are caught once at its end and thrown again under its prefix. The only state
 * is the API client, so after dispose new requests fail.
 */
#include "app/services/courses/content_comment_service.h"

#include <QDebug>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kListPrefix = u"获取评论失败: "_s;
const QString kAddPrefix = u"发表评论失败: "_s;
const QString kLikePrefix = u"点赞失败: "_s;
const QString kUnlikePrefix = u"取消点赞失败: "_s;

// Every failure of an operation leaves it under the operation's prefix.
[[noreturn]] void failUnder(const QString &prefix, const std::exception &error)
{
    // The error text is read as UTF-8 because CourseApiClient::fail stores it that way; another
    // encoding would garble the Chinese prefixes.
    qDebug().noquote() << u"[ContentComments] "_s + prefix + QString::fromUtf8(error.what());
    CourseApiClient::fail(prefix + QString::fromUtf8(error.what()));
}

// Replies are UTF-8 whatever character set they declare.
ordered_json replyJson(const HttpResponse &response)
{
    // The view points into the response body without copying, so the response must live until the
    // parse is done.
    std::optional<ordered_json> root = json::parse(std::string_view(response.body.constData(), response.body.size()));
    if (!root)
        CourseApiClient::fail(u"the reply is not JSON"_s);
    return std::move(*root);
}

} // namespace

ContentCommentService::ContentCommentService(
    Context context, std::unique_ptr<HttpClient> transport, std::unique_ptr<UserService> users)
    : m_api(std::move(context), std::move(transport), std::move(users))
{
}

ContentCommentService::~ContentCommentService() = default;

void ContentCommentService::dispose()
{
    // Later operations fail with the closed client's message under their own prefix; a request
    // already being sent keeps its client until it finishes.
    m_api.dispose();
}

QCoro::Task<HttpHeaders> ContentCommentService::buildHeaders()
{
    // Passing false leaves out the token store: without a token from the user service the request
    // goes out with no Authorization header.
    QCoro::Task<std::optional<QString>> asking = m_api.token(false);
    std::optional<QString> token = co_await std::move(asking);
    QCoro::Task<HttpHeaders> building = m_api.headers("application/json; charset=UTF-8", false, std::move(token));
    HttpHeaders headers = co_await std::move(building);
    co_return headers;
}

QCoro::Task<HttpResponse> ContentCommentService::exchange(
    QByteArray method, std::optional<QUrl> url, QByteArray body, QString prefix, QList<int> accepted)
{
    // An identifier that urlWithId refuses arrives as an empty url. The response then stays at
    // this 404, no token is asked for and nothing is sent; as no operation accepts 404, the status
    // check below fails as it would for a missing lesson or comment.
    HttpResponse response = CourseApiClient::notFound();
    if (url) {
        QCoro::Task<HttpHeaders> heading = buildHeaders();
        HttpHeaders headers = co_await std::move(heading);
        QCoro::Task<HttpResponse> sending = m_api.send(std::move(method), url, std::move(headers), std::move(body));
        response = co_await std::move(sending);
    }
    // The message made here passes through the operation's catch as well: a like answered with 500
    // fails here as "点赞失败: 500" and reaches the caller as "点赞失败: 点赞失败: 500".
    if (!accepted.contains(response.status))
        CourseApiClient::fail(prefix + QString::number(response.status));
    co_return response;
}

QCoro::Task<QList<ContentComment>> ContentCommentService::getContentComments(QString contentId)
{
    try {
        QCoro::Task<HttpResponse> sending
            = exchange("GET", m_api.urlWithId(kContentPath, contentId, u"/comments"_s), {}, kListPrefix, {200});
        const HttpResponse response = co_await std::move(sending);
        const ordered_json root = replyJson(response);
        if (!root.is_array())
            CourseApiClient::fail(u"the reply is not a list"_s);
        QList<ContentComment> comments;
        for (const ordered_json &item : root) {
            // One element of the wrong kind fails the whole list, so callers never get a partial
            // one.
            if (!item.is_object())
                CourseApiClient::fail(u"a comment is not an object"_s);
            comments.append(ContentComment::fromJson(item, m_api.clock()));
        }
        co_return comments;
    } catch (const std::exception &error) {
        // failUnder never returns, which is why the coroutine needs no co_return after the catch.
        failUnder(kListPrefix, error);
    }
}

QCoro::Task<ContentComment> ContentCommentService::addContentComment(QString content, QString contentId)
{
    try {
        ordered_json body = ordered_json::object();
        body["content"] = content;
        body["isQuestion"] = false;
        // Both 200 and 201 count as success, but either must bring the new comment as a JSON
        // object, since the result is built from the reply.
        QCoro::Task<HttpResponse> sending = exchange("POST", m_api.urlWithId(kContentPath, contentId, u"/comments"_s),
            QByteArray::fromStdString(json::compact(body)), kAddPrefix, {200, 201});
        const HttpResponse response = co_await std::move(sending);
        const ordered_json root = replyJson(response);
        if (!root.is_object())
            CourseApiClient::fail(u"the reply is not an object"_s);
        co_return ContentComment::fromJson(root, m_api.clock());
    } catch (const std::exception &error) {
        failUnder(kAddPrefix, error);
    }
}

QCoro::Task<> ContentCommentService::likeComment(QString commentId)
{
    try {
        QCoro::Task<HttpResponse> sending
            = exchange("POST", m_api.urlWithId(kCommentsPath, commentId, u"/like"_s), {}, kLikePrefix, {200, 204});
        // Only the status matters here; the body is not read, so an empty 204 is a full success.
        co_await std::move(sending);
    } catch (const std::exception &error) {
        failUnder(kLikePrefix, error);
    }
}

QCoro::Task<> ContentCommentService::unlikeComment(QString commentId)
{
    try {
        QCoro::Task<HttpResponse> sending = exchange(
            "DELETE", m_api.urlWithId(kCommentsPath, commentId, u"/unlike"_s), {}, kUnlikePrefix, {200, 204});
        co_await std::move(sending);
    } catch (const std::exception &error) {
        failUnder(kUnlikePrefix, error);
    }
}
