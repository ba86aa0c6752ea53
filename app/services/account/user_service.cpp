/*
 * Keeps the signed-in session over a token store, a key-value store and a shared UserSession, and
 * builds and sends the requests that depend on it. A standard request takes its headers from
 * getHeaders, which asks getAuthToken for a token; that reads the store and turns to the refresher
 * when the token is absent or expired. Sign-in replies travel the other way: finalizeAuth picks
 * out the tokens and the user, and storeSignIn writes them and announces the change. The signedOut
 * latch and the stored revocation flag both hold tokens back until writeAuthToken lifts them. Flow
 * objects owned by the service borrow it by reference, and the methods at the end forward to them.
 */
#include "app/services/account/user_service.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_error.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/account/account_deletion.h"
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/apple_sign_in.h"
#include "app/services/account/current_user_profile.h"
#include "app/services/account/google_sign_in.h"
#include "app/services/account/password_sign_in.h"
#include "app/services/account/reading_preferences_client.h"
#include "app/services/account/session_refresher.h"
#include "app/services/account/social_auth_settings.h"
#include "app/services/account/user_lists_client.h"
#include "app/services/account/user_service_texts.h"
#include "app/services/account/whatsapp_sign_in.h"
#include "app/services/server_access/device_id_service.h"
#include "app/storage/kv_store.h"
#include "app/storage/prefs_store.h"
#include "app/storage/token_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/operation_cancelled.h"

#include <QDebug>
#include <QSet>

using namespace Qt::StringLiterals;

// The context is copied, but its session is a reference, so the UserSession must outlive this
// service. The base URL is read once here and does not follow later changes in the routing
// configuration.
UserService::UserService(Context context, std::unique_ptr<HttpClient> transport)
    : m_context(context)
    , m_session(context.session)
    , m_baseUrl(context.routing.api.primaryBaseUrl())
{
    // The same two stores, null where the context names none, go to both layers of the chain, so a
    // store supplied by the caller serves the client chain as well as tokens() and preferences().
    const AccountSecurityClient::SessionStores stores {m_context.preferences, m_context.tokens};
    std::unique_ptr<RoutingHttpClient> routing
        = RoutingHttpClient::create(m_context.routing, std::move(transport), stores);
    // The security client takes ownership of the routing client and becomes the entry point for
    // send(). Throw mode is what the separate AccountRestrictionException handlers in this class
    // rely on.
    m_client = std::make_shared<AccountSecurityClient>(
        std::move(routing), RestrictionMode::Throw, m_context.routing.api, stores);
    m_session.attachRevocationListener();
    m_refresher = std::make_unique<SessionRefresher>(*this);
    m_passwordSignIn = std::make_unique<PasswordSignIn>(*this);
    m_whatsAppSignIn = std::make_unique<WhatsAppSignIn>(*this);
    m_googleSignIn = std::make_unique<GoogleSignIn>(*this);
    m_appleSignIn = std::make_unique<AppleSignIn>(*this);
    m_profile = std::make_unique<CurrentUserProfile>(*this);
    m_readingPreferences = std::make_unique<ReadingPreferencesClient>(*this);
    m_lists = std::make_unique<UserListsClient>(*this);
    m_deletion = std::make_unique<AccountDeletion>(*this);
    m_socialSettings = std::make_unique<SocialAuthSettings>(*this);
}

// Defaulted here because the header only forward-declares the flow classes, and destroying a
// unique_ptr needs the complete type that the includes above provide.
UserService::~UserService() = default;

// Drops only the service's own reference. A send that is already waiting holds a copy, so the
// chain closes when the last such call ends; a send started afterwards throws OperationCancelled.
// A second call changes nothing.
void UserService::dispose()
{
    m_client.reset();
}

// ---- stores ----

QCoro::Task<TokenStore *> UserService::tokens()
{
    if (m_context.tokens)
        co_return m_context.tokens;
    TokenStore *store = co_await TokenStore::getInstance();
    co_return store;
}

QCoro::Task<std::shared_ptr<KvStore>> UserService::preferences()
{
    if (m_context.preferences)
        co_return std::shared_ptr<KvStore>(m_context.preferences);
    const PrefsStore prefs = co_await PrefsStore::getInstance();
    co_return std::shared_ptr<KvStore>(prefs.sharedStore());
}

// A flag that was never written reads as false, so a fresh installation is not taken for a revoked
// session.
QCoro::Task<bool> UserService::sessionRevoked()
{
    const std::shared_ptr<KvStore> prefs = co_await preferences();
    co_return prefs->getBool(AccountSecurityClient::kSessionRevokedKey).value_or(false);
}

// Returns the token without checking expiry, the signedOut latch or the revocation flag. Callers
// make the checks they need; getAuthToken is the method for a token that is to be sent.
QCoro::Task<std::optional<QString>> UserService::storedAccessToken()
{
    TokenStore *store = co_await tokens();
    const std::optional<QString> raw = co_await store->readToken();
    co_return AuthReplyReader::normalizeToken(raw);
}

// Measures against the context's clock, the same one that times send(), so a substituted clock
// governs both.
bool UserService::isExpired(const QString &token, std::chrono::seconds skew) const
{
    return AuthReplyReader::isJwtExpired(token, m_context.routing.clock.nowUtcMs(), skew);
}

// ---- requests ----

QCoro::Task<HttpResponse> UserService::send(HttpRequest request, std::chrono::milliseconds limit)
{
    const std::shared_ptr<HttpClient> client = m_client; // stays open while this waits
    if (!client)
        throw OperationCancelled();
    QCoro::Task<HttpResponse> sending = sendWithin(*client, m_context.routing.clock, limit, std::move(request));
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

// The path is appended to the base as it stands, so it carries its own leading slash and may
// include a query, as kPreferencesPath does. Building the headers can trigger a token refresh, so
// this may wait on the network before any request exists.
QCoro::Task<HttpRequest> UserService::standardRequest(QByteArray method, QString path)
{
    QCoro::Task<HttpHeaders> building = getHeaders();
    HttpRequest request(std::move(method), QUrl(m_baseUrl + path));
    request.headers = co_await std::move(building);
    co_return request;
}

// Lower-cases the value and looks for a substring, so "Application/JSON; charset=utf-8" passes. A
// missing header counts as not JSON, and so does "application/problem+json".
bool UserService::isJsonAnswer(const HttpResponse &response)
{
    return response.headers.value("Content-Type").value_or(QByteArray()).toLower().contains("application/json");
}

std::optional<ordered_json> UserService::decodeBody(const HttpResponse &response)
{
    // The view carries an explicit length and copies nothing, so parsing does not depend on a
    // terminating zero in the body.
    return json::parse(std::string_view(response.body.constData(), size_t(response.body.size())));
}

// ---- session ----

QCoro::Task<std::optional<QString>> UserService::getAuthToken()
{
    // Two gates come before any token: the latch in memory and the revocation flag in the
    // key-value store. Either one gives none without reading the token store or starting a
    // refresh, so a token still stored is not used.
    if (m_session.signedOut)
        co_return std::nullopt;
    const bool revoked = co_await sessionRevoked();
    if (revoked)
        co_return std::nullopt;
    TokenStore *store = co_await tokens();
    const std::optional<QString> raw = co_await store->readToken();
    const std::optional<QString> token = AuthReplyReader::normalizeToken(raw);
    if (token) {
        // When normalizing changed the stored text, the normalized form is written back, so the
        // next read finds raw and token equal and skips the write.
        if (raw != token)
            co_await store->writeToken(*token);
        // Only an unexpired token returns here. An expired one and a missing one both fall through
        // to the refresh.
        if (!isExpired(*token))
            co_return token;
    }
    const bool refreshed = co_await tryRefreshSession();
    if (!refreshed)
        co_return std::nullopt;
    // The refresh reports only success or failure, so the new token is read back from the store.
    const std::optional<QString> renewed = co_await storedAccessToken();
    co_return renewed;
}

// Can refresh the session on the way, because it asks getAuthToken: an expired access token still
// counts as signed in if it can be renewed.
QCoro::Task<bool> UserService::isLoggedIn()
{
    if (m_session.signedOut)
        co_return false;
    const std::optional<QString> token = co_await getAuthToken();
    co_return token && !token->trimmed().isEmpty();
}

// Tells only whether a refresh token is stored. It consults neither the latch nor the revocation
// flag, so true does not mean that the session is open.
QCoro::Task<bool> UserService::hasRefreshToken()
{
    TokenStore *store = co_await tokens();
    const std::optional<QString> raw = co_await store->readRefreshToken();
    co_return AuthReplyReader::normalizeToken(raw).has_value();
}

QCoro::Task<std::optional<UserModel>> UserService::loadLocalUserData()
{
    try {
        const bool revoked = co_await sessionRevoked();
        if (revoked)
            co_return std::nullopt;
        const std::shared_ptr<KvStore> prefs = co_await preferences();
        // A stored record takes precedence over the token. If it is damaged, for example "[]",
        // which parses but is no object, the FormatError is caught below and the answer is none;
        // the token is not tried instead.
        if (const std::optional<QString> stored = prefs->getString(AccountSecurityClient::kUserDataKey)) {
            const std::optional<ordered_json> map = json::parse(stored->toStdString());
            if (!map || !map->is_object())
                throw UserModel::FormatError("the stored user is not a JSON object");
            co_return UserModel::fromJson(*map);
        }
        if (m_session.signedOut)
            co_return std::nullopt;
        const std::optional<QString> token = co_await storedAccessToken();
        if (!token)
            co_return std::nullopt;
        // Only the token's contents are read here, so an expired token can still describe the user
        // and no network call is made.
        co_return AuthReplyReader::buildUserFromToken(*token);
    } catch (const AccountRestrictionException &) {
        // Must stay ahead of the general handler, so that a restriction reaches the caller instead
        // of turning into an empty answer.
        throw;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Failed to load local user data: " << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<HttpHeaders> UserService::getHeaders()
{
    // The identity headers are gathered before the session is looked at, so requests made while
    // signed out carry them too.
    const std::map<QString, QString> identity = co_await m_context.routing.deviceIds.buildIdentityHeaders();
    HttpHeaders headers {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    for (const auto &[name, value] : identity)
        headers.set(name.toUtf8(), value.toUtf8());
    if (m_session.signedOut)
        co_return headers; // never asks for a token while signed out
    const std::optional<QString> token = co_await getAuthToken();
    // Without a usable token the headers go out without Authorization and no error is raised. A
    // caller that needs a signed-in user has to test for the header, as account deletion does.
    if (token && !token->trimmed().isEmpty())
        headers.set("Authorization", "Bearer " + token->toUtf8());
    co_return headers;
}

// A failed write is logged and not thrown, so a sign-in still completes when only the user record
// could not be stored.
QCoro::Task<> UserService::saveUserData(UserModel user)
{
    const std::shared_ptr<KvStore> prefs = co_await preferences();
    const bool stored
        = co_await prefs->setString(AccountSecurityClient::kUserDataKey, json::compactText(user.toJson()));
    if (!stored)
        qDebug() << "The user record was not stored";
}

// Announces as soon as the access token is written. storeSignIn calls writeAuthToken directly
// instead, because at this point a listener could still read the previous user.
QCoro::Task<> UserService::saveAuthToken(QString token)
{
    QCoro::Task<> writing = writeAuthToken(std::move(token));
    co_await std::move(writing);
    m_session.changes.add({});
}

// Reopens the session without announcing it; the caller announces when its own writes are
// complete.
QCoro::Task<> UserService::writeAuthToken(QString token)
{
    m_session.signedOut = false;
    m_session.refreshRejected = false;
    const std::shared_ptr<KvStore> prefs = co_await preferences();
    // Without this removal getAuthToken would keep answering none, however fresh the token written
    // below.
    co_await prefs->remove(AccountSecurityClient::kSessionRevokedKey);
    TokenStore *store = co_await tokens();
    co_await store->writeToken(token);
}

// Also reopens the session in memory, but leaves the stored revocation flag alone and announces
// nothing. storeSignIn therefore calls it after writeAuthToken.
QCoro::Task<> UserService::saveRefreshToken(QString token)
{
    m_session.signedOut = false;
    m_session.refreshRejected = false;
    TokenStore *store = co_await tokens();
    co_await store->writeRefreshToken(token);
}

// Removes the token only: no latch and no announcement. If a refresh token remains, the next
// getAuthToken goes to the refresher, whereas after logout it gives none.
QCoro::Task<> UserService::clearAuthToken()
{
    TokenStore *store = co_await tokens();
    co_await store->deleteToken();
}

QCoro::Task<> UserService::clearRefreshToken()
{
    TokenStore *store = co_await tokens();
    co_await store->deleteRefreshToken();
}

QCoro::Task<> UserService::logout()
{
    // Set before the first wait, so a getAuthToken that starts while the stores are being cleared
    // already gets none.
    m_session.signedOut = true;
    TokenStore *store = co_await tokens();
    co_await store->deleteToken();
    co_await store->deleteRefreshToken();
    const std::shared_ptr<KvStore> prefs = co_await preferences();
    co_await prefs->remove(AccountSecurityClient::kUserDataKey);
    // Announced last, so a listener that reads the stores finds the tokens and the user record
    // already removed.
    m_session.changes.add({});
}

QCoro::Task<UserModel> UserService::finalizeAuth(HttpHeaders headers, ordered_json body, QString authTraceLabel)
{
    // For each token the body is searched first and the headers only when the body has none, so a
    // reply may carry one token in each place.
    std::optional<QString> access = AuthReplyReader::extractTokenFromResponse(body);
    if (!access)
        access = AuthReplyReader::extractBearerFromHeaders(headers);
    std::optional<QString> refresh = AuthReplyReader::extractRefreshTokenFromResponse(body);
    if (!refresh)
        refresh = AuthReplyReader::extractRefreshTokenFromHeaders(headers);
    // Both this check and the one for the user come before any write, so an unusable reply leaves
    // the stored session as it was.
    if (!access)
        throw UserError(UserServiceTexts::noAccessToken);

    std::optional<ordered_json> map = AuthReplyReader::extractUserDataFromResponse(body);
    if (!map) {
        // A reply without user data is completed from the access token. The model is turned back
        // into JSON so that both sources pass through userFromReplyMap.
        if (const std::optional<UserModel> fromToken = AuthReplyReader::buildUserFromToken(*access))
            map = fromToken->toJson();
    }
    if (!map)
        throw UserError(UserServiceTexts::unreadableUser);
    const UserModel user = AuthReplyReader::userFromReplyMap(std::move(*map));
    // Recorded now because refresh is moved from on the next line.
    const bool refreshSaved = refresh.has_value();
    QCoro::Task<> storing = storeSignIn(*access, std::move(refresh), user);
    co_await std::move(storing);
    // The trace says whether a refresh token was there but not its value; an empty label turns it
    // off.
    if (!authTraceLabel.isEmpty())
        qDebug().noquote() << u"[%1] finalizeAuth tokenSaved=true refreshSaved=%2 sessionEstablished=true"_s.arg(
            authTraceLabel, refreshSaved ? u"true"_s : u"false"_s);
    co_return user;
}

QCoro::Task<> UserService::storeSignIn(QString access, std::optional<QString> refresh, UserModel user)
{
    // A reply without a refresh token clears the stored one. Otherwise the token of an earlier
    // sign-in would remain and could renew the session of a different account.
    co_await writeAuthToken(access);
    if (refresh)
        co_await saveRefreshToken(*refresh);
    else
        co_await clearRefreshToken();
    co_await saveUserData(user);
    m_session.signedOut = false;
    m_session.changes.add({});
}

// ---- refresh ----

std::optional<UserModel> UserService::mergeLocalUserWithToken(
    const std::optional<UserModel> &user, const QString &token) const
{
    if (m_session.signedOut)
        return std::nullopt;
    const QString trimmed = token.trimmed();
    const QStringList tokenRoles = AuthReplyReader::extractRolesFromToken(trimmed);
    if (user) {
        if (tokenRoles.isEmpty())
            return user;
        // The user is rebuilt through JSON and the caller's object stays unchanged. Roles are
        // joined in order without removing repeats here: a user with A and a token with A and B
        // hand fromJson the list A, A, B.
        ordered_json map = user->toJson();
        ordered_json roles = ordered_json::array();
        for (const QString &role : user->roles + tokenRoles)
            roles.push_back(role);
        map["roles"] = std::move(roles);
        return UserModel::fromJson(map);
    }
    // Reached only without a stored user: a blank token then gives none, any other is read for the
    // user it describes.
    if (trimmed.isEmpty())
        return std::nullopt;
    return AuthReplyReader::buildUserFromToken(trimmed);
}

// Does not use getHeaders, which would look for a stored token and might start a refresh in the
// middle of a sign-in.
QCoro::Task<HttpRequest> UserService::signInRequest(QString path, ordered_json body)
{
    const std::map<QString, QString> identity = co_await m_context.routing.deviceIds.buildIdentityHeaders();
    HttpRequest request("POST", QUrl(m_baseUrl + path), QByteArray::fromStdString(json::compact(body)));
    request.headers.set("Content-Type", "application/json");
    request.headers.set("Accept", "application/json");
    for (const auto &[name, value] : identity)
        request.headers.set(name.toUtf8(), value.toUtf8());
    co_return request;
}

const QStringList &UserService::googleLoginPaths()
{
    // Built once, on the first call, and kept for the life of the process, so the returned
    // reference stays valid.
    static const QStringList paths = {u"/api/Auth/google-login"_s, u"/api/Auth/google"_s, u"/api/Auth/google-signin"_s,
        u"/api/Auth/googleSignIn"_s, u"/api/Auth/google-register"_s, u"/api/Auth/google-quick-register"_s,
        u"/api/Auth/googleQuickRegister"_s, u"/api/Auth/external-login"_s, u"/api/Auth/social-login"_s};
    return paths;
}

// ---- the flows over the session ----

QCoro::Task<std::optional<QString>> UserService::refreshAuthToken(std::optional<QString> rejectedToken)
{
    // The forwarders here are not coroutines; they return the flow's own task, so its result or
    // exception reaches the caller directly. The flow objects belong to this service, which must
    // therefore outlive a running task.
    return m_refresher->refreshAuthToken(std::move(rejectedToken));
}

QCoro::Task<bool> UserService::refreshSessionIfExpiringSoon(std::chrono::seconds threshold)
{
    return m_refresher->refreshSessionIfExpiringSoon(threshold);
}

QCoro::Task<bool> UserService::tryRefreshSession()
{
    // Header building and the repeat after a refused deletion both come through here, so they
    // share one refresher.
    return m_refresher->tryRefreshSession();
}

QCoro::Task<UserModel> UserService::login(QString username, QString password)
{
    return m_passwordSignIn->login(std::move(username), std::move(password));
}

QCoro::Task<std::optional<UserModel>> UserService::registerUser(QString email, QString password, QString username)
{
    return m_passwordSignIn->registerUser(std::move(email), std::move(password), std::move(username));
}

QCoro::Task<WhatsAppOtpChallengeInfo> UserService::requestWhatsAppCode(QString phoneNumber)
{
    return m_whatsAppSignIn->requestWhatsAppCode(std::move(phoneNumber));
}

QCoro::Task<UserModel> UserService::verifyWhatsAppCode(
    QString challengeId, QString code, std::optional<QString> name, QString phoneNumber)
{
    return m_whatsAppSignIn->verifyWhatsAppCode(
        std::move(challengeId), std::move(code), std::move(name), std::move(phoneNumber));
}

QCoro::Task<UserModel> UserService::loginWithGoogle(GoogleSignInTokens tokens)
{
    return m_googleSignIn->loginWithGoogle(std::move(tokens));
}

QCoro::Task<std::optional<QString>> UserService::fetchGoogleClientId(bool preferWeb)
{
    return m_googleSignIn->fetchGoogleClientId(preferWeb);
}

QCoro::Task<UserModel> UserService::loginWithApple(AppleSignInTokens tokens)
{
    return m_appleSignIn->loginWithApple(std::move(tokens));
}

QCoro::Task<std::optional<UserModel>> UserService::getCurrentUser()
{
    return m_profile->getCurrentUser();
}

QCoro::Task<UserModel> UserService::updateProfile(bool useZazeScript)
{
    return m_profile->updateProfile(useZazeScript);
}

QCoro::Task<std::optional<ordered_json>> UserService::getPreferences()
{
    return m_readingPreferences->getPreferences();
}

QCoro::Task<bool> UserService::updatePreferences(ReadingPreferences preferences)
{
    return m_readingPreferences->updatePreferences(std::move(preferences));
}

QCoro::Task<bool> UserService::updateTtsVoicePreference(QString voice)
{
    return m_readingPreferences->updateTtsVoicePreference(std::move(voice));
}

QCoro::Task<ordered_json> UserService::getFavorites()
{
    // An empty list can mean that there are no favourites or that the read failed; the caller
    // cannot tell the two apart. The same holds for likes.
    return m_lists->getFavorites();
}

QCoro::Task<ordered_json> UserService::getLikes()
{
    return m_lists->getLikes();
}

QCoro::Task<std::optional<ordered_json>> UserService::getDeepSeekUsage()
{
    return m_lists->getDeepSeekUsage();
}

QCoro::Task<> UserService::deleteAccount()
{
    return m_deletion->deleteAccount();
}

QCoro::Task<std::optional<SocialAuthConfig>> UserService::fetchSocialAuthConfig()
{
    return m_socialSettings->fetchSocialAuthConfig();
}

QCoro::Task<bool> UserService::canUseSocialAuthInCurrentRegion()
{
    return m_socialSettings->canUseSocialAuthInCurrentRegion();
}
