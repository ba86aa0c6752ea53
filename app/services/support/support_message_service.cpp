/*
 * Turns each support operation into one JSON call and its reply into typed records. The public
 * methods build a path and body and hand them to request(), which adds the session token, sends
 * through sendOnce() and lets readAnswer() decode the reply or throw. A first 401 leads to a token
 * refresh and one more attempt. The public methods then check the shape of the decoded value, so a
 * blank reply is an error only where a record or list is expected.
 */
#include "app/services/support/support_message_service.h"

#include "app/config/api_config.h"
#include "app/models/support/support_record_fields.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/account/user_service.h"
#include "app/services/support/support_texts.h"
#include "app/utils/errors/diagnostic_sanitizer.h"
#include "app/utils/network/url_encoding.h"
#include "app/utils/text/content_text.h"

namespace {

// An empty array gives an empty list, but a blank reply is an error. A record that throws while
// being read discards the whole list, so callers never get part of a page.
template<typename Record>
QList<Record> recordList(const std::optional<ordered_json> &root)
{
    if (!root || !root->is_array())
        throw supportFields::RecordError("support reply: not a list");
    QList<Record> records;
    for (const ordered_json &item : *root)
        records.append(Record::fromJson(item));
    return records;
}

// The result is a reference that may point into root, so callers keep root in a local until the
// record has been built.
const ordered_json &replyObject(const std::optional<ordered_json> &root)
{
    if (!root)
        throw supportFields::RecordError("support reply: empty");
    return supportFields::object(*root);
}

} // namespace

// m_ownedUser has to be initialized before m_user, which points either into it or at the
// application's instance. The raw pointer never owns anything.
SupportMessageService::SupportMessageService(
    Context context, std::unique_ptr<UserService> userService, std::unique_ptr<HttpClient> transport)
    : m_context(std::move(context))
    , m_ownedUser(std::move(userService))
    , m_user(m_ownedUser ? m_ownedUser.get() : &UserService::instance())
    , m_client(RoutingHttpClient::create(m_context.routing, std::move(transport), m_context.stores))
{
}

SupportMessageService::~SupportMessageService() = default;

void SupportMessageService::dispose()
{
    // Drops only this object's reference: a sendOnce() already under way holds its own, while a
    // later one finds null and throws HttpError.
    m_client.reset();
    if (m_ownedUser)
        m_ownedUser->dispose();
}

// Without an owner the path is the signed-in user's own, such as "/messages". With owner "42" it
// becomes "/admin/threads/42/messages", and request() puts kBasePath in front of either.
QString SupportMessageService::threadPath(const std::optional<QString> &ownerId, const QString &suffix) const
{
    if (!ownerId)
        return suffix;
    // The owner comes from outside: one path segment, whatever it holds.
    return u"/admin/threads/"_s + encodePathSegment(*ownerId) + suffix;
}

QCoro::Task<SupportSummary> SupportMessageService::summary()
{
    QCoro::Task<std::optional<ordered_json>> asking = request("GET", u"/summary"_s, std::nullopt);
    const std::optional<ordered_json> root = co_await std::move(asking);
    co_return SupportSummary::fromJson(replyObject(root));
}

QCoro::Task<QList<SupportMessage>> SupportMessageService::messages(
    std::optional<QString> ownerId, std::optional<qint64> beforeId)
{
    QString path = threadPath(ownerId, u"/messages"_s);
    // The presence of the value is tested, not the value itself, so a beforeId of 0 is still sent.
    if (beforeId)
        path += u"?beforeId="_s + QString::number(*beforeId);
    QCoro::Task<std::optional<ordered_json>> asking = request("GET", path, std::nullopt);
    const std::optional<ordered_json> root = co_await std::move(asking);
    co_return recordList<SupportMessage>(root);
}

QCoro::Task<SupportMessage> SupportMessageService::send(
    std::optional<QString> ownerId, QString clientRequestId, QString text)
{
    const QString trimmed = contentText::trimmed(text);
    // The size is taken after trimming and counts UTF-16 units, so a character outside the basic
    // plane counts twice: 2000 of them fit, 2001 make 4002 and are refused. The check comes before
    // request(), so a refused text needs no token.
    if (trimmed.isEmpty() || trimmed.size() > kMaxTextLength)
        throw UserError(SupportTexts::textLength, kInvalidTextCode);
    const ordered_json body = {{"text", trimmed}, {"clientRequestId", clientRequestId}};
    QCoro::Task<std::optional<ordered_json>> asking = request("POST", threadPath(ownerId, u"/messages"_s), body);
    const std::optional<ordered_json> root = co_await std::move(asking);
    co_return SupportMessage::fromJson(replyObject(root));
}

QCoro::Task<> SupportMessageService::markRead(qint64 throughMessageId, std::optional<QString> ownerId)
{
    const ordered_json body = {{"throughMessageId", throughMessageId}};
    QCoro::Task<std::optional<ordered_json>> asking = request("POST", threadPath(ownerId, u"/read"_s), body);
    // The decoded value is dropped and a blank reply is fine, but a successful reply with text
    // that is not JSON still throws.
    co_await std::move(asking);
}

QCoro::Task<QList<SupportThread>> SupportMessageService::inbox(std::optional<qint64> beforeId)
{
    QString path = u"/admin/threads"_s;
    if (beforeId)
        path += u"?beforeId="_s + QString::number(*beforeId);
    QCoro::Task<std::optional<ordered_json>> asking = request("GET", path, std::nullopt);
    const std::optional<ordered_json> root = co_await std::move(asking);
    co_return recordList<SupportThread>(root);
}

QCoro::Task<> SupportMessageService::registerDevice(QString token, QString platform)
{
    const ordered_json body = {{"token", token}, {"platform", platform}};
    QCoro::Task<std::optional<ordered_json>> asking = request("PUT", u"/devices"_s, body);
    co_await std::move(asking);
}

// Parameters are taken by value because the coroutine still needs them after its waits, when the
// caller's arguments may be gone.
QCoro::Task<std::optional<ordered_json>> SupportMessageService::request(
    QByteArray method, QString path, std::optional<ordered_json> body)
{
    QCoro::Task<std::optional<QString>> reading = m_user->getAuthToken();
    std::optional<QString> token = co_await std::move(reading);
    if (!token || token->isEmpty())
        throw AuthRequiredException(SupportTexts::signInToWrite);
    const QUrl url(m_context.routing.api.apiUrl(kBasePath + path));
    // Encoded once, so a repeat sends the same bytes, including the clientRequestId of a message.
    const QByteArray encoded = body ? QByteArray::fromStdString(body->dump()) : QByteArray();
    // Runs at most twice: only a 401 on attempt 1 reaches the continue, and every other answer
    // leaves through readAnswer().
    for (int attempt = 1;; ++attempt) {
        // Built anew for each attempt, because sending moves the request away and the token may
        // have changed.
        HttpRequest request(method, url, encoded);
        request.headers.set("Authorization", "Bearer " + token->toUtf8());
        request.headers.set("Accept", "application/json");
        request.headers.set("Content-Type", "application/json");
        QCoro::Task<HttpResponse> sending = sendOnce(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        if (response.status == 401 && attempt == 1) {
            // The refresh is given the token that was just rejected. If no usable token comes
            // back, the call ends here without a second request.
            QCoro::Task<std::optional<QString>> refreshing = m_user->refreshAuthToken(token);
            token = co_await std::move(refreshing);
            if (!token || token->isEmpty())
                throw AuthRequiredException(SupportTexts::signInAgain);
            continue;
        }
        co_return readAnswer(response);
    }
}

// Collects a streamed reply into one HttpResponse. A reply that begins after 24 seconds is within
// the limit, and its body may then take longer than the remaining second.
QCoro::Task<HttpResponse> SupportMessageService::sendOnce(HttpRequest request)
{
    const std::shared_ptr<HttpClient> client = m_client; // stays open while this waits, even past dispose()
    if (!client)
        throw HttpError(HttpError::Kind::Network, u"the support service is closed"_s);
    // The limit covers the wait for the reply to begin; the body is then read whole.
    QCoro::Task<std::unique_ptr<HttpStream>> opening
        = openWithin(*client, m_context.routing.clock, kReplyHeadTimeout, std::move(request));
    const std::unique_ptr<HttpStream> stream = co_await std::move(opening);
    QCoro::Task<QByteArray> reading = stream->readAll();
    QByteArray body = co_await std::move(reading);
    HttpResponse response;
    response.status = stream->status();
    response.headers = stream->headers();
    response.body = std::move(body);
    response.url = stream->url();
    co_return response;
}

// Gives a value for JSON, none for a blank success, and throws for everything else. A UserError
// from here carries the HTTP status as its code, for example "403".
std::optional<ordered_json> SupportMessageService::readAnswer(const HttpResponse &response) const
{
    if (response.isSuccess()) {
        if (contentText::isBlank(response.text()))
            return std::nullopt;
        std::optional<ordered_json> root = json::parse(response.body.toStdString());
        if (!root)
            throw supportFields::RecordError("support reply: not JSON");
        return root;
    }
    switch (response.status) {
    // Reached when the repeated attempt was refused too, since request() handles the first 401
    // itself.
    case 401:
        throw AuthRequiredException(SupportTexts::signInAgain);
    case 403:
        throw UserError(SupportTexts::forbidden, QString::number(response.status));
    case 404:
        throw UserError(SupportTexts::unavailable, QString::number(response.status));
    default:
        break;
    }
    QString message;
    const std::optional<ordered_json> root = json::parseBody(response.body);
    if (root && root->is_object()) {
        const auto it = root->find("message");
        // Only a string is taken; a body that is not an object, or one with a number under
        // "message", leaves the text empty.
        if (it != root->end() && it->is_string())
            message = QString::fromStdString(it->get<std::string>());
    }
    // The server's own wording goes through the sanitizer before it becomes text for the user.
    const DiagnosticSanitizer sanitizer(m_context.routing.api.primaryBaseUrl());
    throw UserError(
        sanitizer.sanitizeUserVisibleError(message, SupportTexts::connectFailed), QString::number(response.status));
}
