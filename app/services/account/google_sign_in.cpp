// Google sign-in: Google's tokens exchanged for the application's session. The debug lines name
// paths and statuses only.
#include "app/services/account/google_sign_in.h"

#include "app/platform/http/http_error.h"
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/auth_reply_reader.h"
#include "app/services/account/server_error_text.h"
#include "app/services/account/user_service.h"
#include "app/services/account/user_service_texts.h"
#include "app/utils/async/operation_cancelled.h"
#include "app/utils/json/json.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// Folds a missing, empty or whitespace-only text into none, so callers have one condition to test.
// For example, "  Ann " becomes "Ann", and "   " becomes none.
std::optional<QString> trimmedText(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The body shapes the back end's Google endpoints have accepted over time, those that apply to the tokens given.
std::vector<ordered_json> googleBodies(const std::optional<QString> &idToken, const std::optional<QString> &accessToken,
    const std::optional<QString> &email, const std::optional<QString> &displayName)
{
    // The order here is the order of posting. With both tokens the list holds six bodies: camel
    // case, Pascal case, two for the ID token, two for the access token. With one token it holds
    // four.
    std::vector<ordered_json> bodies;
    ordered_json camel = {{"provider", "google"}};
    if (idToken)
        camel["idToken"] = *idToken;
    if (accessToken)
        camel["accessToken"] = *accessToken;
    if (email)
        camel["email"] = *email;
    if (displayName)
        camel["displayName"] = *displayName;
    bodies.push_back(std::move(camel));
    ordered_json pascal = {{"Provider", "Google"}};
    if (idToken)
        pascal["IdToken"] = *idToken;
    if (accessToken)
        pascal["AccessToken"] = *accessToken;
    if (email)
        pascal["Email"] = *email;
    bodies.push_back(std::move(pascal));
    // The remaining shapes carry a single token under a general key, so each kind of token gets
    // its own pair and the two are never mixed in one body.
    if (idToken) {
        bodies.push_back({{"provider", "google"}, {"token", *idToken}});
        bodies.push_back({{"type", "google"}, {"id_token", *idToken}});
    }
    if (accessToken) {
        bodies.push_back({{"provider", "google"}, {"token", *accessToken}});
        bodies.push_back({{"type", "google"}, {"access_token", *accessToken}});
    }
    return bodies;
}

} // namespace

GoogleSignIn::GoogleSignIn(UserService &users)
    : m_users(users)
{
}

// Posts one body at a time, every body to one path before the next path, and stops at the first
// reply that finalizeAuth turns into a user. With both tokens a path can therefore see six posts.
// The tokens come by value, so the coroutine owns them across its suspensions.
QCoro::Task<UserModel> GoogleSignIn::loginWithGoogle(UserService::GoogleSignInTokens tokens)
{
    const std::optional<QString> idToken = AuthReplyReader::normalizeToken(tokens.idToken);
    const std::optional<QString> accessToken = AuthReplyReader::normalizeToken(tokens.accessToken);
    // Either token is enough to go on; with neither, the call ends before any request is built.
    if (!idToken && !accessToken)
        throw UserError(SocialSignInServiceTexts::googleTokenMissing);
    const std::vector<ordered_json> bodies
        = googleBodies(idToken, accessToken, trimmedText(tokens.email), trimmedText(tokens.displayName));

    // The last recorded message wins: the later endpoints are the more general ones.
    std::optional<QString> recorded;
    for (const QString &path : UserService::googleLoginPaths()) {
        for (const ordered_json &body : bodies) {
            HttpResponse response;
            try {
                // The request is built afresh for each attempt, since send takes it over by move.
                QCoro::Task<HttpRequest> building = m_users.signInRequest(path, body);
                HttpRequest request = co_await std::move(building);
                QCoro::Task<HttpResponse> sending = m_users.send(std::move(request));
                response = co_await std::move(sending);
            } catch (const AccountRestrictionException &) {
                // A restriction and a cancellation are caught ahead of the broader handlers, so
                // neither is recorded as an ordinary failure and followed by another post.
                throw;
            } catch (const OperationCancelled &) {
                throw;
            } catch (const HttpError &error) {
                qDebug().noquote() << "[GoogleAuth] POST" << path << (error.isTimeout() ? "timed out" : "failed");
                // A later failure overwrites an earlier one here, and the loop goes on to the next
                // body.
                recorded = error.isTimeout() ? SignInTexts::serverTimedOut : ServerErrorText::ofFailure(error);
                continue;
            } catch (const std::exception &error) {
                qDebug().noquote() << "[GoogleAuth] POST" << path << "failed";
                recorded = ServerErrorText::ofFailure(error);
                continue;
            }
            const int status = response.status;
            qDebug().noquote() << "[GoogleAuth] POST" << path << "status" << status;
            if (status == 200 || status == 201) {
                // A success status alone does not end the search. A reply that is not JSON, or not
                // a JSON object, is recorded as a failure and the next shape is tried.
                if (!UserService::isJsonAnswer(response)) {
                    recorded = SocialSignInServiceTexts::googleReplyNotJson;
                    continue;
                }
                const std::optional<ordered_json> root = UserService::decodeBody(response);
                if (!root || !root->is_object()) {
                    recorded = SocialSignInServiceTexts::googleReplyUnreadable;
                    continue;
                }
                // The session is opened inside finalizeAuth, so only its success returns a user.
                // If it fails in an ordinary way, the text is kept and the loop moves on.
                try {
                    QCoro::Task<UserModel> finishing = m_users.finalizeAuth(response.headers, *root);
                    UserModel user = co_await std::move(finishing);
                    co_return user;
                } catch (const AccountRestrictionException &) {
                    throw;
                } catch (const OperationCancelled &) {
                    throw;
                } catch (const std::exception &error) {
                    recorded = ServerErrorText::ofFailure(error);
                }
                continue;
            }
            // These statuses mean the path is absent or takes no POST. They leave the recorded
            // text alone, so a more telling message from another attempt survives them.
            if (status == 404 || status == 405)
                continue;
            // A missing or blank server message gives way to a text built from the status, so the
            // user never sees an empty error.
            const std::optional<QString> parsed = ServerErrorText::parseErrorMessage(response.text(), status);
            recorded
                = parsed && !parsed->trimmed().isEmpty() ? *parsed : SocialSignInServiceTexts::googleFailed(status);
        }
    }
    // Nothing is recorded only when no attempt got further than a 404 or 405, and then the text
    // says that Google sign-in is not configured.
    throw UserError(recorded.value_or(SocialSignInServiceTexts::googleNotConfigured));
}

QCoro::Task<std::optional<QString>> GoogleSignIn::fetchGoogleClientId(bool preferWeb)
{
    std::optional<ordered_json> root;
    try {
        HttpRequest request("GET", QUrl(m_users.baseUrl() + UserService::kGoogleConfigPath));
        request.headers.set("Accept", "application/json");
        QCoro::Task<HttpResponse> sending = m_users.send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        // Any other status leaves root empty, which ends in none below, just as an unreadable body
        // does.
        if (response.status == 200)
            root = UserService::decodeBody(response);
    } catch (const AccountRestrictionException &) {
        throw;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (!root || !root->is_object())
        co_return std::nullopt;
    // Reads the first of several spellings of a key. A value that is not a string, or is blank,
    // counts as absent, so that another identifier can take its place.
    const auto text = [&root](std::initializer_list<std::string_view> keys) -> std::optional<QString> {
        const ordered_json *value = json::findAny(*root, keys);
        if (!value || !value->is_string())
            return std::nullopt;
        return trimmedText(QString::fromStdString(value->get<std::string>()));
    };
    const std::optional<QString> ios = text({"iosClientId", "IosClientId"});
    const std::optional<QString> web = text({"webClientId", "WebClientId"});
    const std::optional<QString> general = text({"clientId", "ClientId"});
    // The general identifier stands between the two platform ones. With preferWeb the order is
    // web, general, iOS; without it iOS, general, web. So a configuration with only a web
    // identifier still answers a caller who prefers iOS.
    const std::optional<QString> order[] = {preferWeb ? web : ios, general, preferWeb ? ios : web};
    for (const std::optional<QString> &candidate : order) {
        if (candidate)
            co_return candidate;
    }
    co_return std::nullopt;
}
