// Apple sign-in: the identity token exchanged for the application's session within one budget.
// The "[AppleAuth]" lines carry addresses, statuses, times and booleans, never a token or a personal detail.
#include "app/services/account/apple_sign_in.h"

#include "app/platform/http/http_error.h"
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/auth_reply_reader.h"
#include "app/services/account/server_error_text.h"
#include "app/services/account/user_service.h"
#include "app/services/account/user_service_texts.h"
#include "app/utils/async/operation_cancelled.h"
#include "app/utils/async/time_limit.h"
#include "app/utils/errors/exception_type_name.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// A blank text counts as absent, so the request body leaves the field out instead of sending an
// empty one.
std::optional<QString> trimmedApple(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

AppleSignIn::AppleSignIn(UserService &users)
    : m_users(users)
{
}

void AppleSignIn::logAppleAuth(const QString &text)
{
    qDebug().noquote() << u"[AppleAuth] "_s + text;
}

// Past the token check there are three intended exits: the user once finalizeAuth has finished, an
// exception passed on by type (time-out, cancellation, restriction), or a UserError at the end
// whose text is whatever recorded holds by then.
QCoro::Task<UserModel> AppleSignIn::loginWithApple(UserService::AppleSignInTokens tokens)
{
    // This token is the one required field; a missing or blank one, or a word like "null", ends
    // the call before anything is sent.
    const std::optional<QString> identityToken = AuthReplyReader::normalizeToken(tokens.identityToken);
    if (!identityToken)
        throw UserError(SocialSignInServiceTexts::appleTokenMissing);
    const std::optional<QString> authorizationCode = AuthReplyReader::normalizeToken(tokens.authorizationCode);
    const std::optional<QString> userIdentifier = AuthReplyReader::normalizeToken(tokens.userIdentifier);
    // provider and idToken are always part of the body; the fields below join it only when they
    // hold text.
    ordered_json body = {{"provider", "apple"}, {"idToken", *identityToken}};
    if (authorizationCode)
        body["authorizationCode"] = *authorizationCode;
    if (userIdentifier)
        body["userIdentifier"] = *userIdentifier;
    if (const std::optional<QString> email = trimmedApple(tokens.email))
        body["email"] = *email;
    if (const std::optional<QString> name = trimmedApple(tokens.displayName))
        body["displayName"] = *name;
    if (const std::optional<QString> clientId = trimmedApple(tokens.clientId))
        body["clientId"] = *clientId;

    Clock &clock = m_users.context().routing.clock;
    // The budget is measured on a steady clock because that does not jump when the system time is
    // set.
    const qint64 start = clock.steadyMicros();
    const QString address = m_users.baseUrl() + UserService::kAppleLoginPath;
    std::optional<QString> recorded;
    // A restricted account ends the local session before the failure is shown; the sign-out waits on the
    // stores, so it runs outside the handler.
    std::exception_ptr restriction;
    try {
        const qint64 elapsedMs = (clock.steadyMicros() - start) / 1000;
        const qint64 budgetMs = std::chrono::milliseconds(UserService::kAppleLoginBudget).count();
        if (elapsedMs >= budgetMs) {
            logAppleAuth(u"Backend login timed out before next attempt. elapsedMs=%1"_s.arg(elapsedMs));
            throw TimeLimitExceeded(SignInTexts::serverTimedOut.toStdString());
        }
        const qint64 remainingMs = budgetMs - elapsedMs;
        logAppleAuth(u"Backend request started endpoint=%1 timeoutMs=%2"_s.arg(address).arg(remainingMs));
        HttpResponse response;
        try {
            QCoro::Task<HttpRequest> building = m_users.signInRequest(UserService::kAppleLoginPath, std::move(body));
            HttpRequest request = co_await std::move(building);
            QCoro::Task<HttpResponse> sending
                = m_users.send(std::move(request), std::chrono::milliseconds(remainingMs));
            response = co_await std::move(sending);
        } catch (const AccountRestrictionException &) {
            // Passed on untouched ahead of the general handlers, which would reduce it to a text;
            // the outer handler catches it and prepares the sign-out.
            throw;
        } catch (const OperationCancelled &) {
            // The outer handler takes only restrictions, so a cancellation leaves the method as it
            // is, with no message recorded.
            throw;
        } catch (const HttpError &error) {
            if (error.isTimeout()) {
                logAppleAuth(u"Backend request timed out endpoint=%1"_s.arg(address));
                // Kept as an HttpError rather than a text, because isTimeout in AppleAuthFlow
                // recognises a time-out by its type.
                throw;
            }
            recorded = ServerErrorText::ofFailure(error);
            logAppleAuth(u"Backend request exception endpoint=%1 type=%2"_s.arg(address, exceptionTypeName(error)));
        } catch (const std::exception &error) {
            recorded = ServerErrorText::ofFailure(error);
            logAppleAuth(u"Backend request exception endpoint=%1 type=%2"_s.arg(address, exceptionTypeName(error)));
        }
        // A recorded text here means the request failed and response was left at its defaults, so
        // its status must not be read.
        if (!recorded) {
            const int status = response.status;
            logAppleAuth(u"Backend response endpoint=%1 status=%2"_s.arg(address).arg(status));
            if (status == 200 || status == 201) {
                // The body is decoded only when isJsonAnswer accepts the reply, and the two
                // failures get separate texts: a reply it refuses gives appleReplyNotJson, while
                // JSON that is a list, such as [], gives appleReplyUnreadable.
                const std::optional<ordered_json> root
                    = UserService::isJsonAnswer(response) ? UserService::decodeBody(response) : std::nullopt;
                if (!UserService::isJsonAnswer(response)) {
                    recorded = SocialSignInServiceTexts::appleReplyNotJson;
                } else if (!root || !root->is_object()) {
                    recorded = SocialSignInServiceTexts::appleReplyUnreadable;
                } else {
                    try {
                        QCoro::Task<UserModel> finishing
                            = m_users.finalizeAuth(response.headers, *root, u"AppleAuth"_s);
                        UserModel user = co_await std::move(finishing);
                        logAppleAuth(u"Token saved / session established"_s);
                        co_return user;
                    } catch (const AccountRestrictionException &) {
                        throw;
                    } catch (const OperationCancelled &) {
                        throw;
                    } catch (const std::exception &error) {
                        // A failure while the session is being set up is recorded like a failed
                        // request and reaches the throw at the end.
                        recorded = ServerErrorText::ofFailure(error);
                    }
                }
            } else if (status != 404 && status != 405) {
                // 404 and 405 are kept out of this branch and record nothing, so they end in
                // appleNotConfigured below. A 500 whose body yields no sentence gets
                // appleFailed(500); when there is a sentence, the server's own words are used.
                const std::optional<QString> parsed = ServerErrorText::parseErrorMessage(response.text(), status);
                recorded
                    = parsed && !parsed->trimmed().isEmpty() ? *parsed : SocialSignInServiceTexts::appleFailed(status);
                // The server's own sentence stays out of the log; its status says enough there.
                logAppleAuth(u"Backend error endpoint=%1 status=%2"_s.arg(address).arg(status));
            }
        }
    } catch (const AccountRestrictionException &) {
        // The exception_ptr keeps the exception, with its type, alive past the handler, in which
        // co_await is not allowed.
        restriction = std::current_exception();
    }
    if (restriction) {
        logAppleAuth(u"Account restricted; signing out"_s);
        // Awaited before the rethrow, so a caller that catches the restriction finds the sign-out
        // already done.
        co_await m_users.logout();
        std::rethrow_exception(restriction);
    }
    throw UserError(recorded.value_or(SocialSignInServiceTexts::appleNotConfigured));
}
