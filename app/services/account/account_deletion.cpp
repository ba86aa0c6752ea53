// Account deletion over the back end's deletion routes, tried in turn.
#include "app/services/account/account_deletion.h"

#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/server_error_text.h"
#include "app/services/account/user_service.h"
#include "app/services/account/user_service_texts.h"
#include "app/utils/errors/user_error.h"

using namespace Qt::StringLiterals;

namespace {

struct DeletionEndpoint {
    const char *method;
    const char *path;
    // Whether the request carries a JSON body with "confirm" set to true; otherwise it has no
    // body.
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

} // namespace

AccountDeletion::AccountDeletion(UserService &users)
    : m_users(users)
{
}

// Walks the routes until an answer settles the matter. 200, 202 or 204 without an HTML page signs
// out and returns; 401, 403 or a restriction ends the walk with an exception. 404, 405 and a 400
// without a telling message just move on, while other failures are kept in lastFailure first. If
// one route answers 500 and the rest 404, the text for the 500 is thrown.
QCoro::Task<> AccountDeletion::deleteAccount()
{
    const HttpHeaders headers = co_await m_users.getHeaders();
    // A blank header counts as signed out, and no deletion route is called then.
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
            // This type derives from UserError, so its handler must stand first; the next one
            // would store the message and go on to another route.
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
        const bool html = !text.isEmpty() && ServerErrorText::looksLikeHtml(text);
        if (status == 200 || status == 202 || status == 204) {
            if (html) {
                lastFailure = UserServiceTexts::deletionAnsweredHtml; // a proxy's page, not the back end
                continue;
            }
            co_await m_users.logout();
            co_return;
        }
        if (status == 404 || status == 405)
            continue;
        std::optional<QString> message = ServerErrorText::parseErrorMessage(text, status);
        if (status == 400 && (!message || message->trimmed().isEmpty() || *message == UserServiceTexts::badRequest))
            continue; // this route does not take the request; another may
        if (!message)
            message = UserServiceTexts::deletionFailed(status);
        if (status == 401 || status == 403)
            throw UserError(*message); // the send has already refreshed once
        lastFailure = message;
    }
    // lastFailure is empty when each route was merely absent or did not take the request.
    throw UserError(lastFailure.value_or(UserServiceTexts::deletionServiceNotFound));
}

// Sends one request and, on 401 or 403, refreshes the session and repeats it a single time: the
// repeat passes allowRefresh as false, which ends the recursion. If the refresh fails, the first
// answer is returned.
QCoro::Task<HttpResponse> AccountDeletion::sendAccountDeletionRequest(
    std::optional<ordered_json> body, QString path, QByteArray method, bool allowRefresh)
{
    QCoro::Task<HttpRequest> building = m_users.standardRequest(method, path);
    HttpRequest request = co_await std::move(building);
    // The body is only read here, so it can still be moved into the repeat below.
    if (body)
        request.setJsonBody(QByteArray::fromStdString(json::compact(*body)));
    QCoro::Task<HttpResponse> sending = m_users.send(std::move(request));
    HttpResponse response = co_await std::move(sending);
    if ((response.status == 401 || response.status == 403) && allowRefresh) {
        const bool refreshed = co_await m_users.tryRefreshSession();
        if (refreshed) {
            QCoro::Task<HttpResponse> repeating = sendAccountDeletionRequest(std::move(body), path, method, false);
            HttpResponse repeated = co_await std::move(repeating);
            co_return repeated;
        }
    }
    co_return response;
}
