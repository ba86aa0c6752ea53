// Account deletion of UserService and the texts of failed server answers, which the sign-in flows share.
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/user_service.h"
#include "app/services/account/user_service_texts.h"
#include "app/utils/errors/user_error.h"

using namespace Qt::StringLiterals;

namespace {

// One attempt at deletion: the path is appended to the base URL, and confirmBody adds the body
// {"confirm": true}. In the table below the POST routes carry it and the DELETE routes go without
// a body.
struct DeletionEndpoint {
    const char *method;
    const char *path;
    bool confirmBody;
};

// Servers of different ages put deletion under different routes; they are tried in this order.
constexpr DeletionEndpoint kDeletionEndpoints[] = {
    {"DELETE", "/api/User/profile", false},
    {"DELETE", "/api/User/account", false},
    {"POST", "/api/User/delete-account", true},
    {"DELETE", "/api/User/delete-account", false},
    {"POST", "/api/account/delete", true},
    {"DELETE", "/api/account", false},
};

constexpr int kMaxPlainErrorLength = 220;

// The value as trimmed text; none for null and for a blank text.
std::optional<QString> nonBlankText(const ordered_json &value)
{
    const QString text = UserModel::textOf(value).value_or(QString()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Compares the whole title without regard to case, so "Bad Request" is dropped while "Bad request:
// name missing" is kept. Only the title key is filtered this way.
bool isUninformativeTitle(const QString &title)
{
    const QString lower = title.toLower();
    return lower == u"one or more validation errors occurred." || lower == u"validation failed"
        || lower == u"bad request";
}

// The message a JSON error answer carries: the first field message of a validation problem, else its message,
// error, detail or an informative title; for a list, its first element.
std::optional<QString> messageOfErrorAnswer(const ordered_json &root)
{
    if (root.is_array())
        return root.empty() ? std::nullopt : nonBlankText(root.front());
    if (!root.is_object())
        return std::nullopt;
    // Field messages are more specific than the title, so they come first. With {"errors":
    // {"Email": [], "Name": ["Too short"]}, "title": "Validation failed"} the empty Email list is
    // passed over and "Too short" is returned.
    if (const auto errors = root.find("errors"); errors != root.end() && errors->is_object()) {
        // An empty list, or one that starts with a blank message, says nothing: the next field may.
        for (const auto &[field, messages] : errors->items()) {
            const std::optional<QString> text = messages.is_array()
                ? (messages.empty() ? std::nullopt : nonBlankText(messages.front()))
                : nonBlankText(messages);
            if (text)
                return text;
        }
    }
    // The order is the precedence, and a blank value does not end the search: {"message": "",
    // "detail": "Locked"} gives "Locked".
    for (const char *key : {"message", "error", "detail", "title"}) {
        const auto it = root.find(key);
        if (it == root.end())
            continue;
        const std::optional<QString> text = nonBlankText(*it);
        if (text && !(std::string_view(key) == "title" && isUninformativeTitle(*text)))
            return text;
    }
    return std::nullopt;
}

} // namespace

// Walks the routes until one accepts. A refusal with 401 or 403 ends the walk at once; other
// failures move on, and the latest recorded one becomes the error thrown at the end.
QCoro::Task<> UserService::deleteAccount()
{
    // getHeaders has already tried to renew an expired token, so a missing Authorization means
    // that there is no usable session.
    const HttpHeaders headers = co_await getHeaders();
    if (headers.value("Authorization").value_or(QByteArray()).trimmed().isEmpty())
        throw UserError(UserServiceTexts::deletionNeedsSignIn);

    std::optional<QString> lastFailure;
    for (const DeletionEndpoint &endpoint : kDeletionEndpoints) {
        std::optional<ordered_json> body;
        if (endpoint.confirmBody)
            body = ordered_json {{"confirm", true}};
        std::optional<HttpResponse> answer;
        try {
            QCoro::Task<HttpResponse> sending
                = sendAccountDeletionRequest(std::move(body), QString::fromLatin1(endpoint.path), endpoint.method);
            answer = co_await std::move(sending);
        } catch (const AccountRestrictionException &) {
            // A restriction concerns the account and not the route, so it ends the walk instead of
            // being recorded as one route's failure.
            throw;
        } catch (const UserError &error) {
            lastFailure = error.message();
        } catch (const std::exception &error) {
            lastFailure = QString::fromUtf8(error.what());
        }
        if (!answer)
            continue;
        const int status = answer->status;
        const QString text = answer->text().trimmed();
        const bool html = !text.isEmpty() && looksLikeHtml(text);
        if (status == 200 || status == 202 || status == 204) {
            if (html) {
                lastFailure = UserServiceTexts::deletionAnsweredHtml; // a proxy's page, not the back end
                continue;
            }
            // The local session is closed only after the server has accepted, so a failed deletion
            // leaves the user signed in.
            co_await logout();
            co_return;
        }
        // A missing route records nothing, so an earlier failure survives: a 500 from the first
        // route followed by 404 from the rest throws the first route's message. If every route is
        // missing, the service-not-found text is thrown.
        if (status == 404 || status == 405)
            continue;
        std::optional<QString> message = parseErrorMessage(text, status);
        // An empty 400 answer comes back from parseErrorMessage as the badRequest text and is
        // skipped unrecorded. A 400 with its own message is recorded below, and the walk still
        // goes on.
        if (status == 400 && (!message || message->trimmed().isEmpty() || *message == UserServiceTexts::badRequest))
            continue; // this route does not take the request; another may
        // Needed for a status without a text of its own: an empty 418 answer gives no message, so
        // the general text with the number is used.
        if (!message)
            message = UserServiceTexts::deletionFailed(status);
        if (status == 401 || status == 403)
            throw UserError(*message); // the send has already refreshed once
        lastFailure = message;
    }
    throw UserError(lastFailure.value_or(UserServiceTexts::deletionServiceNotFound));
}

QCoro::Task<HttpResponse> UserService::sendAccountDeletionRequest(
    std::optional<ordered_json> body, QString path, QByteArray method, bool allowRefresh)
{
    QCoro::Task<HttpRequest> building = standardRequest(method, path);
    HttpRequest request = co_await std::move(building);
    if (body)
        request.setJsonBody(QByteArray::fromStdString(json::compact(*body)));
    QCoro::Task<HttpResponse> sending = send(std::move(request));
    HttpResponse response = co_await std::move(sending);
    // Allows one refresh and one repeat. The repeat builds its request anew to pick up the renewed
    // token, and passes false so that a second refusal is returned and not retried.
    if ((response.status == 401 || response.status == 403) && allowRefresh) {
        const bool refreshed = co_await tryRefreshSession();
        if (refreshed) {
            QCoro::Task<HttpResponse> repeating = sendAccountDeletionRequest(std::move(body), path, method, false);
            HttpResponse repeated = co_await std::move(repeating);
            co_return repeated;
        }
    }
    co_return response;
}

// Prefers the server's own message, even for a 500 with a JSON message. Empty and HTML bodies get
// the text for the status.
std::optional<QString> UserService::parseErrorMessage(const QString &body, int status)
{
    const QString text = body.trimmed();
    if (text.isEmpty() || looksLikeHtml(text))
        return statusToFriendlyMessage(status);
    if (const std::optional<ordered_json> root = json::parse(text.toStdString())) {
        if (std::optional<QString> message = messageOfErrorAnswer(*root))
            return message;
    }
    // Other text in a 5xx answer is replaced by the status text. Below 500 it is shown as sent,
    // cut to the limit: 300 characters become the first 220.
    if (status >= 500)
        return statusToFriendlyMessage(status);
    return text.size() > kMaxPlainErrorLength ? text.left(kMaxPlainErrorLength) : text;
}

std::optional<QString> UserService::statusToFriendlyMessage(int status)
{
    switch (status) {
    case 400:
        return UserServiceTexts::badRequest;
    case 401:
        return UserServiceTexts::unauthorized;
    case 403:
        return UserServiceTexts::forbidden;
    case 404:
        return UserServiceTexts::notFound;
    case 409:
        return UserServiceTexts::conflict;
    case 429:
        return UserServiceTexts::tooManyRequests;
    case 500:
        return UserServiceTexts::internalServerError;
    case 502:
        return UserServiceTexts::badGateway;
    case 503:
        return UserServiceTexts::serviceUnavailable;
    case 504:
        return UserServiceTexts::gatewayTimeout;
    default:
        break;
    }
    // Unlisted server errors such as 501 share one text that carries the number; other unlisted
    // statuses give none and leave the wording to the caller.
    if (status >= 500)
        return UserServiceTexts::serverUnavailable(status);
    return std::nullopt;
}

bool UserService::looksLikeHtml(const QString &text)
{
    return json::looksLikeHtml(text.toStdString());
}
