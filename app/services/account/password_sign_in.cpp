// Password sign-in and registration. The debug lines name paths, statuses and outcomes only: no
// name, password or token reaches the log.
#include "app/services/account/password_sign_in.h"

#include "app/platform/http/http_error.h"
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/auth_reply_reader.h"
#include "app/services/account/server_error_text.h"
#include "app/services/account/user_service.h"
#include "app/services/account/user_service_texts.h"
#include "app/services/server_access/device_id_service.h"
#include "app/utils/async/operation_cancelled.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// Tried from first to last; registerUser sends every body shape to one path before it turns to the
// next.
const QString kRegistrationPaths[] = {u"/api/Auth/register"_s, u"/api/Auth/signup"_s, u"/api/User/register"_s};

// The JSON keys of one registration body. The values are the same for every shape; only the keys
// differ.
struct RegistrationShape {
    const char *username;
    const char *password;
    const char *email;
    const char *picture;
};

// The spellings the back end's registration endpoints have taken over time.
const RegistrationShape kRegistrationShapes[] = {
    {"username", "password", "email", "profileImageUrl"},
    {"Username", "Password", "Email", "ProfileImageUrl"},
    {"userName", "password", "emailAddress", "profileImageUrl"},
    {"name", "password", "email", "profileImageUrl"},
};

// Builds one body from a shape. An empty email is left out altogether rather than sent as an empty
// string, while the default picture path is always included.
ordered_json registrationBody(
    const RegistrationShape &shape, const QString &email, const QString &password, const QString &username)
{
    ordered_json body = ordered_json::object();
    body[shape.username] = username;
    body[shape.password] = password;
    if (!email.isEmpty())
        body[shape.email] = email;
    body[shape.picture] = UserService::kDefaultProfileImagePath;
    return body;
}

} // namespace

PasswordSignIn::PasswordSignIn(UserService &users)
    : m_users(users)
{
}

// Sends one request to one endpoint, turns the status into a text for the user, then reads tokens
// and user from the reply. Storing comes last, so a reply that fails any check leaves no new
// session behind. registerUser relies on this method too, through tryLoginAfterRegister.
QCoro::Task<UserModel> PasswordSignIn::login(QString username, QString password)
{
    ordered_json body = ordered_json::object();
    body["Username"] = username;
    body["Password"] = password;
    HttpResponse response;
    try {
        QCoro::Task<HttpRequest> building = m_users.signInRequest(UserService::kLoginPath, std::move(body));
        HttpRequest request = co_await std::move(building);
        QCoro::Task<HttpResponse> sending = m_users.send(std::move(request));
        response = co_await std::move(sending);
    } catch (const HttpError &error) {
        // Only a timeout gets a text of its own. Other HTTP failures go on unchanged, and
        // exceptions of other types are not caught here at all.
        if (!error.isTimeout())
            throw;
        qDebug().noquote() << "[Login] POST" << UserService::kLoginPath << "timed out";
        throw UserError(SignInTexts::connectionTimedOut);
    }
    const int status = response.status;
    qDebug().noquote() << "[Login] POST" << UserService::kLoginPath << "status" << status;
    if (status == 401)
        throw UserError(SignInTexts::invalidCredentials);
    if (status == 404)
        throw UserError(SignInTexts::loginEndpointNotFound);
    // Only 200 counts as success here, unlike registration, which also takes 201 and 204. The
    // server's own message is preferred to the general text with the status.
    if (status != 200)
        throw UserError(
            ServerErrorText::parseErrorMessage(response.text(), status).value_or(SignInTexts::loginFailed(status)));

    // A reply not marked as JSON and one that cannot be decoded both end as none, and so share one
    // error text.
    const std::optional<ordered_json> root
        = UserService::isJsonAnswer(response) ? UserService::decodeBody(response) : std::nullopt;
    if (!root)
        throw UserError(SignInTexts::loginNotJson);
    std::optional<QString> access;
    std::optional<QString> refresh;
    std::optional<ordered_json> map;
    // Valid JSON of another type, such as an array, skips this block and is reported below as an
    // unreadable user.
    if (root->is_object()) {
        // The body is asked first for each token and the headers only when it has none, so a token
        // in the body wins over one in a header.
        access = AuthReplyReader::extractTokenFromResponse(*root);
        if (!access)
            access = AuthReplyReader::extractBearerFromHeaders(response.headers);
        refresh = AuthReplyReader::extractRefreshTokenFromResponse(*root);
        if (!refresh)
            refresh = AuthReplyReader::extractRefreshTokenFromHeaders(response.headers);
        map = AuthReplyReader::extractUserDataFromResponse(*root);
    }
    // The user is checked before the token, so a reply lacking both is reported as an unreadable
    // user. The JSON type name is appended, for example "array".
    if (!map)
        throw UserError(SignInTexts::loginUserUnreadable + QString::fromLatin1(root->type_name()));
    const UserModel user = AuthReplyReader::userFromReplyMap(std::move(*map));
    // A reply without a token would leave a greeted user with no session.
    qDebug().noquote() << "[Login] tokenPresent=" << access.has_value() << "refreshPresent=" << refresh.has_value();
    if (!access)
        throw UserError(UserServiceTexts::noAccessToken);
    // A missing refresh token does not stop the sign-in. The user is returned only once storing
    // has finished, and a failure there reaches the caller.
    QCoro::Task<> storing = m_users.storeSignIn(*access, std::move(refresh), user);
    co_await std::move(storing);
    qDebug().noquote() << "[Login] session established";
    co_return user;
}

// Works in three steps: posts until one attempt creates the account, tries to open a session from
// that reply, and otherwise signs in with the same name and password.
QCoro::Task<std::optional<UserModel>> PasswordSignIn::registerUser(QString email, QString password, QString username)
{
    const QString trimmedEmail = email.trimmed();
    const QString trimmedName = username.trimmed();
    // The password is trimmed for this test only. One made of spaces is refused, while " ab "
    // passes and is sent with its spaces.
    if (trimmedName.isEmpty() || password.trimmed().isEmpty())
        throw UserError(SignInTexts::registrationFieldsMissing);

    std::optional<QString> recorded;
    std::optional<HttpResponse> created;
    // One counter walks three paths times four shapes, twelve attempts in all. Attempt 5 takes
    // path 5 / 4 = 1, the signup one, and shape 5 % 4 = 1, the capitalised keys.
    for (int attempt = 0; attempt < int(std::size(kRegistrationPaths) * std::size(kRegistrationShapes)); ++attempt) {
        const QString &path = kRegistrationPaths[attempt / std::size(kRegistrationShapes)];
        const RegistrationShape &shape = kRegistrationShapes[attempt % std::size(kRegistrationShapes)];
        HttpResponse response;
        try {
            QCoro::Task<HttpRequest> building
                = m_users.signInRequest(path, registrationBody(shape, trimmedEmail, password, trimmedName));
            HttpRequest request = co_await std::move(building);
            QCoro::Task<HttpResponse> sending = m_users.send(std::move(request));
            response = co_await std::move(sending);
        } catch (const AccountRestrictionException &) {
            throw;
        } catch (const OperationCancelled &) {
            throw;
        } catch (const HttpError &error) {
            qDebug().noquote() << "[Register] POST" << path << (error.isTimeout() ? "timed out" : "failed");
            // A failure to get any answer is recorded only if nothing was before it, so it never
            // displaces what the server said.
            if (!recorded)
                recorded = error.isTimeout() ? SignInTexts::serverTimedOut : ServerErrorText::ofFailure(error);
            continue;
        } catch (const std::exception &error) {
            qDebug().noquote() << "[Register] POST" << path << "failed";
            if (!recorded)
                recorded = ServerErrorText::ofFailure(error);
            continue;
        }
        const int status = response.status;
        qDebug().noquote() << "[Register] POST" << path << "status" << status;
        // The loop must stop at the first success, since another post could try to create the
        // account again. A 204 has no body, so it leads straight to the separate sign-in.
        if (status == 200 || status == 201 || status == 204) {
            created = std::move(response);
            break;
        }
        if (status == 404 || status == 405)
            continue;
        // A conflict ends the registration at once, whatever was recorded before and however many
        // shapes are left.
        if (status == 409)
            throw UserError(SignInTexts::registrationConflict);
        const std::optional<QString> parsed = ServerErrorText::parseErrorMessage(response.text(), status);
        const QString message
            = parsed && !parsed->trimmed().isEmpty() ? *parsed : SignInTexts::registrationFailed(status);
        // Too many requests also ends the loop, as further attempts would only add to them. It is
        // checked after the message is built, so the server's own words can be shown.
        if (status == 429)
            throw UserError(message);
        // The first specific message wins. After "Bad Request", a text such as "Password too
        // short" replaces it, and a later "Name too long" changes nothing.
        if (!recorded || (isGenericErrorText(*recorded) && !isGenericErrorText(message)))
            recorded = message;
    }
    if (!created)
        throw UserError(recorded.value_or(SignInTexts::registrationUnavailable));

    // From here on the account exists, so an ordinary failure to open the session is no longer an
    // error of registration. Only a restriction or a cancellation is thrown on from this block.
    if (!created->text().trimmed().isEmpty() && UserService::isJsonAnswer(*created)) {
        const std::optional<ordered_json> root = UserService::decodeBody(*created);
        if (root && root->is_object()) {
            std::optional<UserModel> user;
            try {
                QCoro::Task<UserModel> finishing = m_users.finalizeAuth(created->headers, *root);
                user = co_await std::move(finishing);
            } catch (const AccountRestrictionException &) {
                throw;
            } catch (const OperationCancelled &) {
                throw;
            } catch (const std::exception &) {
                qDebug().noquote() << "[Register] the reply opened no session; signing in";
            }
            if (user)
                co_return user;
        }
    }
    // The trimmed name is the one that was registered, so the sign-in must use it as well. The
    // password is again passed untrimmed.
    QCoro::Task<std::optional<UserModel>> signingIn = tryLoginAfterRegister(
        trimmedEmail.isEmpty() ? std::nullopt : std::optional<QString>(trimmedEmail), password, trimmedName);
    std::optional<UserModel> user = co_await std::move(signingIn);
    co_return user;
}

// Calls login with the user name and then, if there is an email, with that. The first success
// returns the user; when both fail the result is none, not an exception.
QCoro::Task<std::optional<UserModel>> PasswordSignIn::tryLoginAfterRegister(
    std::optional<QString> email, QString password, QString username)
{
    QStringList names {username};
    if (email && !email->trimmed().isEmpty())
        names.append(email->trimmed());
    for (const QString &name : names) {
        try {
            QCoro::Task<UserModel> signingIn = login(name, password);
            UserModel user = co_await std::move(signingIn);
            co_return user;
        } catch (const AccountRestrictionException &) {
            throw;
        } catch (const OperationCancelled &) {
            throw;
        } catch (const std::exception &) {
            // The failure of one name is swallowed so that the next can be tried.
            qDebug().noquote() << "[Register] the sign-in after registration failed";
        }
    }
    co_return std::nullopt;
}

// The text is trimmed and lower-cased before the comparison, so entries in the list must be lower
// case to match: " Bad Request " is found as "bad request". Empty text counts as generic too. The
// prefix test catches the listed registration text when a bracketed detail follows it.
bool PasswordSignIn::isGenericErrorText(const QString &text)
{
    const QString lower = text.trimmed().toLower();
    static const QStringList generic = {u"сұраныс қате жіберілді"_s, u"bad request"_s, u"request failed"_s,
        u"тіркелу қатесі"_s, u"one or more validation errors occurred."_s};
    return lower.isEmpty() || generic.contains(lower) || lower.startsWith(u"тіркелу қатесі (");
}
