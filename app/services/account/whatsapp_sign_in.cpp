// WhatsApp one-time code sign-in. Numbers and codes stay out of the debug lines.
#include "app/services/account/whatsapp_sign_in.h"

#include "app/platform/http/http_error.h"
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/server_error_text.h"
#include "app/services/account/user_service.h"
#include "app/services/account/user_service_texts.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// Counted after trimming, and as characters: the check does not test that they are digits.
constexpr int kWhatsAppCodeLength = 6;

} // namespace

WhatsAppSignIn::WhatsAppSignIn(UserService &users)
    : m_users(users)
{
}

// First step of the sign-in: asks the server to send a code and returns the challenge that
// verifyWhatsAppCode later answers. A blank number, a timeout, a refusal or an unreadable answer
// becomes a UserError with a text for the user.
QCoro::Task<WhatsAppOtpChallengeInfo> WhatsAppSignIn::requestWhatsAppCode(QString phoneNumber)
{
    const QString phone = phoneNumber.trimmed();
    if (phone.isEmpty())
        throw UserError(SignInTexts::whatsAppNumberMissing);
    ordered_json body = ordered_json::object();
    body["phoneNumber"] = phone;
    body["language"] = "kk";
    // Declared outside the try block, because the status and the body are read after it.
    HttpResponse response;
    try {
        QCoro::Task<HttpRequest> building
            = m_users.signInRequest(UserService::kWhatsAppRequestCodePath, std::move(body));
        HttpRequest request = co_await std::move(building);
        QCoro::Task<HttpResponse> sending = m_users.send(std::move(request));
        response = co_await std::move(sending);
    } catch (const HttpError &error) {
        // Only a timeout gets a text of its own; other transport errors go on to the caller
        // unchanged.
        if (!error.isTimeout())
            throw;
        qDebug().noquote() << "[WhatsAppAuth] request-code timed out";
        throw UserError(SignInTexts::serverTimedOut);
    }
    qDebug().noquote() << "[WhatsAppAuth] request-code status" << response.status;
    // The server's own message comes first. The general text with the status is used only when
    // none can be read from the body.
    if (response.status != 200 && response.status != 201)
        throw UserError(ServerErrorText::parseErrorMessage(response.text(), response.status)
                            .value_or(SignInTexts::whatsAppCodeRequestFailed(response.status)));
    const std::optional<ordered_json> root = UserService::decodeBody(response);
    if (!root || !root->is_object())
        throw UserError(SignInTexts::whatsAppChallengeUnreadable);
    co_return WhatsAppOtpChallengeInfo::fromJson(*root);
}

// Second step: sends the code with its challenge and lets UserService complete the sign-in from
// the answer. A restriction met on the way signs the session out before it is thrown on.
QCoro::Task<UserModel> WhatsAppSignIn::verifyWhatsAppCode(
    QString challengeId, QString code, std::optional<QString> name, QString phoneNumber)
{
    const QString trimmedCode = code.trimmed();
    // Checked before anything is sent: " 123456 " passes after trimming, "12345" does not.
    if (trimmedCode.size() != kWhatsAppCodeLength)
        throw UserError(SignInTexts::whatsAppCodeMalformed);
    ordered_json body = ordered_json::object();
    body["challengeId"] = challengeId;
    body["phoneNumber"] = phoneNumber.trimmed();
    body["code"] = trimmedCode;
    // A missing or blank name is left out of the body instead of being sent empty.
    if (name && !name->trimmed().isEmpty())
        body["name"] = name->trimmed();
    body["language"] = "kk";

    // A restricted account ends the local session before the failure is shown; the sign-out waits on the
    // stores, so it runs outside the handler.
    std::exception_ptr restriction;
    // Spans the request and finalizeAuth, so a restriction raised in either leads to the same
    // sign-out.
    try {
        HttpResponse response;
        // Covers the exchange alone, so the timeout text is not given to an error from
        // finalizeAuth.
        try {
            QCoro::Task<HttpRequest> building
                = m_users.signInRequest(UserService::kWhatsAppVerifyPath, std::move(body));
            HttpRequest request = co_await std::move(building);
            QCoro::Task<HttpResponse> sending = m_users.send(std::move(request));
            response = co_await std::move(sending);
        } catch (const HttpError &error) {
            if (!error.isTimeout())
                throw;
            qDebug().noquote() << "[WhatsAppAuth] verify timed out";
            throw UserError(SignInTexts::serverTimedOut);
        }
        qDebug().noquote() << "[WhatsAppAuth] verify status" << response.status;
        if (response.status != 200 && response.status != 201)
            throw UserError(ServerErrorText::parseErrorMessage(response.text(), response.status)
                                .value_or(SignInTexts::whatsAppVerifyFailed(response.status)));
        if (!UserService::isJsonAnswer(response))
            throw UserError(SignInTexts::whatsAppVerifyNotJson);
        const std::optional<ordered_json> root = UserService::decodeBody(response);
        if (!root || !root->is_object())
            throw UserError(SignInTexts::whatsAppVerifyUnreadable);
        // Needs the headers as well as the body. The user is returned only once this has finished.
        QCoro::Task<UserModel> finishing = m_users.finalizeAuth(response.headers, *root, u"WhatsAppAuth"_s);
        UserModel user = co_await std::move(finishing);
        co_return user;
    } catch (const AccountRestrictionException &) {
        // C++ does not allow co_await inside a handler, so the exception is kept here and thrown
        // again after the sign-out.
        restriction = std::current_exception();
    }
    qDebug().noquote() << "[WhatsAppAuth] account restricted; signing out";
    co_await m_users.logout();
    // Only the restriction path gets here, as the others have returned or thrown, so the pointer
    // is never null.
    std::rethrow_exception(restriction);
}
