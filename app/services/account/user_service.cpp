#include "app/services/account/user_service.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_error.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/user_service_texts.h"
#include "app/services/server_access/device_id_service.h"
#include "app/storage/kv_store.h"
#include "app/storage/prefs_store.h"
#include "app/storage/token_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/operation_cancelled.h"

#include <QDebug>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

const std::vector<std::string> kAccessTokenKeys
    = {"token", "accessToken", "access_token", "jwt", "jwtToken", "bearerToken", "idToken"};
const std::vector<std::string> kRefreshTokenKeys = {"refreshToken", "refresh_token", "refreshJwt", "refreshJWT"};
const char *const kContainerKeys[] = {"data", "result", "payload", "auth", "tokens", "session"};

const char *const kNameIdentifier2005 = "http://schemas.xmlsoap.org/ws/2005/05/identity/claims/nameidentifier";
const char *const kNameIdentifier2008 = "http://schemas.microsoft.com/ws/2008/06/identity/claims/nameidentifier";
const char *const kName2005 = "http://schemas.xmlsoap.org/ws/2005/05/identity/claims/name";
const char *const kName2008 = "http://schemas.microsoft.com/ws/2008/06/identity/claims/name";
const char *const kRole2008 = "http://schemas.microsoft.com/ws/2008/06/identity/claims/role";
const char *const kRole2005 = "http://schemas.xmlsoap.org/ws/2005/05/identity/claims/role";

// The latest instant a date can hold (100 000 000 days after 1970), in seconds.
constexpr qint64 kMaxEpochSeconds = 8'640'000'000'000;

std::string lowered(const std::string &key)
{
    return QString::fromStdString(key).toLower().toStdString();
}

std::optional<QString> firstClaim(const ordered_json &claims, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto it = claims.find(key);
        if (it == claims.end())
            continue;
        const QString text = UserModel::textOf(*it).value_or(QString()).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

std::optional<QString> headerToken(const HttpHeaders &headers, const QByteArray &name)
{
    const std::optional<QByteArray> value = headers.value(name);
    return value ? UserService::normalizeToken(QString::fromUtf8(*value)) : std::nullopt;
}

} // namespace

UserService::Context UserService::Context::process()
{
    return Context {RoutingHttpClient::Context::process(), UserSession::process(), nullptr, nullptr};
}

UserService::UserService(Context context, std::unique_ptr<HttpClient> transport)
    : m_context(context)
    , m_session(context.session)
    , m_baseUrl(context.routing.api.primaryBaseUrl())
{
    const AccountSecurityClient::SessionStores stores {m_context.preferences, m_context.tokens};
    std::unique_ptr<RoutingHttpClient> routing
        = RoutingHttpClient::create(m_context.routing, std::move(transport), stores);
    m_client = std::make_shared<AccountSecurityClient>(
        std::move(routing), RestrictionMode::Throw, m_context.routing.api, stores);
    m_session.attachRevocationListener();
}

UserService::~UserService() = default;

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

QCoro::Task<bool> UserService::sessionRevoked()
{
    const std::shared_ptr<KvStore> prefs = co_await preferences();
    co_return prefs->getBool(AccountSecurityClient::kSessionRevokedKey).value_or(false);
}

QCoro::Task<std::optional<QString>> UserService::storedAccessToken()
{
    TokenStore *store = co_await tokens();
    const std::optional<QString> raw = co_await store->readToken();
    co_return normalizeToken(raw);
}

bool UserService::isExpired(const QString &token, std::chrono::seconds skew) const
{
    return isJwtExpired(token, m_context.routing.clock.nowUtcMs(), skew);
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

QCoro::Task<HttpRequest> UserService::standardRequest(QByteArray method, QString path)
{
    QCoro::Task<HttpHeaders> building = getHeaders();
    HttpRequest request(std::move(method), QUrl(m_baseUrl + path));
    request.headers = co_await std::move(building);
    co_return request;
}

bool UserService::isJsonAnswer(const HttpResponse &response)
{
    return response.headers.value("Content-Type").value_or(QByteArray()).toLower().contains("application/json");
}

std::optional<ordered_json> UserService::decodeBody(const HttpResponse &response)
{
    return json::parse(std::string_view(response.body.constData(), size_t(response.body.size())));
}

// ---- session ----

QCoro::Task<std::optional<QString>> UserService::getAuthToken()
{
    if (m_session.signedOut)
        co_return std::nullopt;
    const bool revoked = co_await sessionRevoked();
    if (revoked)
        co_return std::nullopt;
    TokenStore *store = co_await tokens();
    const std::optional<QString> raw = co_await store->readToken();
    const std::optional<QString> token = normalizeToken(raw);
    if (token) {
        if (raw != token)
            co_await store->writeToken(*token);
        if (!isExpired(*token))
            co_return token;
    }
    const bool refreshed = co_await tryRefreshSession();
    if (!refreshed)
        co_return std::nullopt;
    const std::optional<QString> renewed = co_await storedAccessToken();
    co_return renewed;
}

QCoro::Task<bool> UserService::isLoggedIn()
{
    if (m_session.signedOut)
        co_return false;
    const std::optional<QString> token = co_await getAuthToken();
    co_return token && !token->trimmed().isEmpty();
}

QCoro::Task<bool> UserService::hasRefreshToken()
{
    TokenStore *store = co_await tokens();
    const std::optional<QString> raw = co_await store->readRefreshToken();
    co_return normalizeToken(raw).has_value();
}

QCoro::Task<std::optional<UserModel>> UserService::loadLocalUserData()
{
    try {
        const bool revoked = co_await sessionRevoked();
        if (revoked)
            co_return std::nullopt;
        const std::shared_ptr<KvStore> prefs = co_await preferences();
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
        co_return buildUserFromToken(*token);
    } catch (const AccountRestrictionException &) {
        throw;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Failed to load local user data: " << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<HttpHeaders> UserService::getHeaders()
{
    const std::map<QString, QString> identity = co_await m_context.routing.deviceIds.buildIdentityHeaders();
    HttpHeaders headers {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    for (const auto &[name, value] : identity)
        headers.set(name.toUtf8(), value.toUtf8());
    if (m_session.signedOut)
        co_return headers; // never asks for a token while signed out
    const std::optional<QString> token = co_await getAuthToken();
    if (token && !token->trimmed().isEmpty())
        headers.set("Authorization", "Bearer " + token->toUtf8());
    co_return headers;
}

QCoro::Task<> UserService::saveUserData(UserModel user)
{
    const std::shared_ptr<KvStore> prefs = co_await preferences();
    const bool stored
        = co_await prefs->setString(AccountSecurityClient::kUserDataKey, json::compactText(user.toJson()));
    if (!stored)
        qDebug() << "The user record was not stored";
}

QCoro::Task<> UserService::saveAuthToken(QString token)
{
    QCoro::Task<> writing = writeAuthToken(std::move(token));
    co_await std::move(writing);
    m_session.changes.add({});
}

QCoro::Task<> UserService::writeAuthToken(QString token)
{
    m_session.signedOut = false;
    m_session.refreshRejected = false;
    const std::shared_ptr<KvStore> prefs = co_await preferences();
    co_await prefs->remove(AccountSecurityClient::kSessionRevokedKey);
    TokenStore *store = co_await tokens();
    co_await store->writeToken(token);
}

QCoro::Task<> UserService::saveRefreshToken(QString token)
{
    m_session.signedOut = false;
    m_session.refreshRejected = false;
    TokenStore *store = co_await tokens();
    co_await store->writeRefreshToken(token);
}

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
    m_session.signedOut = true;
    TokenStore *store = co_await tokens();
    co_await store->deleteToken();
    co_await store->deleteRefreshToken();
    const std::shared_ptr<KvStore> prefs = co_await preferences();
    co_await prefs->remove(AccountSecurityClient::kUserDataKey);
    m_session.changes.add({});
}

QCoro::Task<UserModel> UserService::finalizeAuth(HttpHeaders headers, ordered_json body, QString authTraceLabel)
{
    std::optional<QString> access = extractTokenFromResponse(body);
    if (!access)
        access = extractBearerFromHeaders(headers);
    std::optional<QString> refresh = extractRefreshTokenFromResponse(body);
    if (!refresh)
        refresh = extractRefreshTokenFromHeaders(headers);
    if (!access)
        throw UserError(UserServiceTexts::noAccessToken);

    std::optional<ordered_json> map = extractUserDataFromResponse(body);
    if (!map) {
        if (const std::optional<UserModel> fromToken = buildUserFromToken(*access))
            map = fromToken->toJson();
    }
    if (!map)
        throw UserError(UserServiceTexts::unreadableUser);
    const UserModel user = userFromReplyMap(std::move(*map));
    const bool refreshSaved = refresh.has_value();
    QCoro::Task<> storing = storeSignIn(*access, std::move(refresh), user);
    co_await std::move(storing);
    if (!authTraceLabel.isEmpty())
        qDebug().noquote() << u"[%1] finalizeAuth tokenSaved=true refreshSaved=%2 sessionEstablished=true"_s.arg(
            authTraceLabel, refreshSaved ? u"true"_s : u"false"_s);
    co_return user;
}

UserModel UserService::userFromReplyMap(ordered_json map)
{
    const auto fill = [&map](const char *key, const char *alternative) {
        if ((!map.contains(key) || map[key].is_null()) && map.contains(alternative))
            map[key] = map[alternative];
    };
    fill("id", "userId");
    fill("username", "userName");
    for (const std::vector<std::string> *keys : {&kAccessTokenKeys, &kRefreshTokenKeys}) {
        for (const std::string &key : *keys)
            map.erase(key);
    }
    map.erase("expiresIn");
    try {
        return UserModel::fromJson(map);
    } catch (const UserModel::FormatError &) {
        throw UserError(UserServiceTexts::unreadableUser);
    }
}

QCoro::Task<> UserService::storeSignIn(QString access, std::optional<QString> refresh, UserModel user)
{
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

QCoro::Task<std::optional<QString>> UserService::refreshAuthToken(std::optional<QString> rejectedToken)
{
    if (m_session.signedOut)
        co_return std::nullopt;
    const bool revoked = co_await sessionRevoked();
    if (revoked)
        co_return std::nullopt;
    const std::optional<QString> stored = co_await storedAccessToken();
    if (stored && stored != normalizeToken(rejectedToken) && !isExpired(*stored))
        co_return stored; // another path has refreshed meanwhile
    const bool refreshed = co_await tryRefreshSession();
    if (!refreshed || m_session.signedOut)
        co_return std::nullopt;
    const bool revokedSince = co_await sessionRevoked();
    if (revokedSince)
        co_return std::nullopt;
    const std::optional<QString> renewed = co_await storedAccessToken();
    if (renewed && !isExpired(*renewed))
        co_return renewed;
    co_return std::nullopt;
}

QCoro::Task<bool> UserService::refreshSessionIfExpiringSoon(std::chrono::seconds threshold)
{
    if (m_session.signedOut)
        co_return false;
    const bool revoked = co_await sessionRevoked();
    if (revoked)
        co_return false;
    TokenStore *store = co_await tokens();
    const std::optional<QString> refreshRaw = co_await store->readRefreshToken();
    if (!normalizeToken(refreshRaw))
        co_return false;
    const std::optional<QString> access = co_await storedAccessToken();
    if (access && !isExpired(*access, threshold))
        co_return false;
    const bool refreshed = co_await tryRefreshSession();
    co_return refreshed;
}

QCoro::Task<bool> UserService::tryRefreshSession()
{
    if (m_session.signedOut)
        co_return false;
    QCoro::Task<bool> flight = m_session.refresh.run([this] { return refreshSessionInternal(); });
    const bool committed = co_await flight;
    co_return committed;
}

QCoro::Task<bool> UserService::refreshSessionInternal()
{
    const quint64 generation = AccountSecurityClient::revocationGeneration();
    const std::shared_ptr<KvStore> prefs = co_await preferences();
    const auto canCommit = [&] {
        return !m_session.signedOut && AccountSecurityClient::revocationGeneration() == generation
            && !prefs->getBool(AccountSecurityClient::kSessionRevokedKey).value_or(false);
    };
    if (!canCommit())
        co_return false;
    TokenStore *store = co_await tokens();
    const std::optional<QString> refreshRaw = co_await store->readRefreshToken();
    const std::optional<QString> refresh = normalizeToken(refreshRaw);
    if (!refresh)
        co_return false;
    const std::optional<QString> access = co_await storedAccessToken();
    const std::optional<UserModel> storedUser = co_await loadLocalUserData();
    const std::optional<QString> userId = storedUser ? storedUser->id : std::nullopt;

    ordered_json firstBody = ordered_json::object();
    firstBody["refreshToken"] = *refresh;
    ordered_json secondBody = ordered_json::object();
    if (access && !access->isEmpty())
        secondBody["token"] = *access;
    secondBody["refreshToken"] = *refresh;
    if (userId && !userId->isEmpty())
        secondBody["userId"] = *userId;
    const std::pair<QString, ordered_json> attempts[]
        = {{m_baseUrl + kRefreshTokenPath, firstBody}, {m_baseUrl + kRefreshPath, secondBody}};

    const std::map<QString, QString> identity = co_await m_context.routing.deviceIds.buildIdentityHeaders();
    for (const auto &[url, body] : attempts) {
        const std::shared_ptr<HttpClient> client = m_client; // stays open while this waits
        if (!client)
            co_return false;
        HttpRequest request("POST", QUrl(url), QByteArray::fromStdString(json::compact(body)));
        request.headers.set("Content-Type", "application/json");
        request.headers.set("Accept", "application/json");
        request.headers.set("X-Refresh-Token", refresh->toUtf8());
        for (const auto &[name, value] : identity)
            request.headers.set(name.toUtf8(), value.toUtf8());
        // An access token that has run out is not sent: the refresh token alone identifies the session.
        if (access && !access->trimmed().isEmpty() && !isExpired(*access))
            request.headers.set("Authorization", "Bearer " + access->toUtf8());

        HttpResponse reply;
        try {
            QCoro::Task<HttpResponse> sending = sendWithin(*client, m_context.routing.clock, kRefreshTimeout, request);
            reply = co_await sending;
        } catch (const AccountRestrictionException &) {
            m_session.signedOut = true;
            m_session.refreshRejected = true;
            co_return false;
        } catch (const HttpError &) {
            co_return false;
        } catch (const OperationCancelled &) {
            co_return false;
        }
        if (reply.status >= 500)
            co_return false;
        if (reply.status == 401 || reply.status == 403) {
            m_session.refreshRejected = true;
            co_return false;
        }
        const bool jsonReply = (reply.status == 200 || reply.status == 201)
            && reply.headers.value("Content-Type").value_or(QByteArray()).toLower().contains("application/json");
        if (!jsonReply)
            continue;
        const std::optional<ordered_json> parsed
            = json::parse(std::string_view(reply.body.constData(), reply.body.size()));
        if (!parsed)
            co_return false;
        if (!parsed->is_object())
            continue;
        std::optional<QString> newAccess = extractTokenFromResponse(*parsed);
        if (!newAccess)
            newAccess = extractBearerFromHeaders(reply.headers);
        std::optional<QString> newRefresh = extractRefreshTokenFromResponse(*parsed);
        if (!newRefresh)
            newRefresh = extractRefreshTokenFromHeaders(reply.headers);
        if (!newAccess || newAccess->isEmpty())
            continue;
        if (!canCommit())
            co_return false;

        co_await store->writeToken(*newAccess);
        co_await store->writeRefreshToken(newRefresh.value_or(*refresh));
        try {
            const std::optional<ordered_json> replyUser = extractUserDataFromResponse(*parsed);
            const std::optional<UserModel> merged = replyUser
                ? std::optional<UserModel>(mergeRefreshedUserData(storedUser, *replyUser, *newAccess))
                : mergeLocalUserWithToken(storedUser, *newAccess);
            if (merged) {
                QCoro::Task<> saving = saveUserData(*merged);
                co_await saving;
            }
        } catch (const UserModel::FormatError &) {
            co_return false; // the new tokens stay; the user record could not be read
        }
        if (canCommit()) {
            m_session.refreshRejected = false;
            m_session.changes.add({});
            qDebug() << "✅ Session refreshed";
            co_return true;
        }
        // A sign-out or revocation arrived during the writes: undo them unless a newer sign-in replaced the token.
        const std::optional<QString> current = co_await storedAccessToken();
        if (current == newAccess) {
            co_await store->deleteToken();
            co_await store->deleteRefreshToken();
            co_await prefs->remove(AccountSecurityClient::kUserDataKey);
        }
        co_return false;
    }
    co_return false;
}

std::optional<UserModel> UserService::mergeLocalUserWithToken(
    const std::optional<UserModel> &user, const QString &token) const
{
    if (m_session.signedOut)
        return std::nullopt;
    const QString trimmed = token.trimmed();
    const QStringList tokenRoles = extractRolesFromToken(trimmed);
    if (user) {
        if (tokenRoles.isEmpty())
            return user;
        ordered_json map = user->toJson();
        ordered_json roles = ordered_json::array();
        for (const QString &role : user->roles + tokenRoles)
            roles.push_back(role);
        map["roles"] = std::move(roles);
        return UserModel::fromJson(map);
    }
    if (trimmed.isEmpty())
        return std::nullopt;
    return buildUserFromToken(trimmed);
}

UserModel UserService::mergeRefreshedUserData(
    const std::optional<UserModel> &stored, const ordered_json &replyUser, const QString &newToken)
{
    std::optional<QString> replyId;
    if (const ordered_json *id = json::findAny(replyUser, {"id", "userId", "Id", "UserId"}))
        replyId = UserModel::textOf(*id).value_or(QString()).trimmed();
    const bool sameUser = stored && (!replyId || replyId->isEmpty() || !stored->id || *stored->id == *replyId);
    ordered_json map = sameUser ? stored->toJson() : ordered_json::object();
    for (const auto &[key, value] : replyUser.items()) {
        if (!value.is_null())
            map[key] = value;
    }
    if (!replyUser.contains("roles") && !replyUser.contains("Roles") && !replyUser.contains("role")) {
        QStringList roles = sameUser ? stored->roles : QStringList();
        for (const QString &role : extractRolesFromToken(newToken)) {
            if (!roles.contains(role))
                roles.append(role);
        }
        if (!roles.isEmpty()) {
            ordered_json list = ordered_json::array();
            for (const QString &role : roles)
                list.push_back(role);
            map["roles"] = std::move(list);
        }
    }
    return UserModel::fromJson(map);
}

// ---- readers ----

std::optional<QString> UserService::normalizeToken(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    QString text = value->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.toLower().startsWith(u"bearer "))
        text = text.mid(7).trimmed();
    const QString lower = text.toLower();
    if (text.isEmpty() || lower == u"null" || lower == u"undefined" || lower == u"none" || lower == u"n/a")
        return std::nullopt;
    return text;
}

std::optional<QString> UserService::normalizeTokenValue(const ordered_json &value)
{
    return normalizeToken(UserModel::textOf(value));
}

std::optional<ordered_json> UserService::decodeJwtPayload(const QString &token)
{
    const QStringList parts = token.split(u'.');
    if (parts.size() < 2)
        return std::nullopt;
    QByteArray encoded = parts[1].toUtf8();
    while (encoded.size() % 4 != 0)
        encoded.append('=');
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    std::optional<ordered_json> claims
        = json::parse(std::string_view(decoded.decoded.constData(), decoded.decoded.size()));
    if (!claims || !claims->is_object())
        return std::nullopt;
    return claims;
}

bool UserService::isJwtExpired(const QString &token, qint64 nowUtcMs, std::chrono::seconds skew)
{
    const std::optional<ordered_json> claims = decodeJwtPayload(token);
    if (!claims)
        return false;
    const auto exp = claims->find("exp");
    if (exp == claims->end())
        return false;
    bool whole = false;
    const qint64 seconds = UserModel::textOf(*exp).value_or(QString()).toLongLong(&whole);
    if (!whole || seconds > kMaxEpochSeconds || seconds < -kMaxEpochSeconds)
        return false; // the server decides
    return seconds * 1000 <= nowUtcMs + qint64(std::chrono::milliseconds(skew).count());
}

std::optional<UserModel> UserService::buildUserFromToken(const QString &token)
{
    const std::optional<ordered_json> claims = decodeJwtPayload(token);
    if (!claims)
        return std::nullopt;
    UserModel user;
    user.id = firstClaim(*claims, {"userId", "sub", kNameIdentifier2005, kNameIdentifier2008});
    user.username = firstClaim(*claims, {"username", "unique_name", kName2005, kName2008});
    user.email = firstClaim(*claims, {"email"});
    user.roles = extractRolesFromToken(token);
    if (!user.id && !user.username && !user.email && user.roles.isEmpty())
        return std::nullopt;
    return user;
}

QStringList UserService::extractRolesFromToken(const QString &token)
{
    if (token.trimmed().isEmpty())
        return {};
    const std::optional<ordered_json> claims = decodeJwtPayload(token.trimmed());
    if (!claims)
        return {};
    QStringList collected;
    for (const char *key : {"roles", "role", kRole2008, kRole2005}) {
        if (const auto it = claims->find(key); it != claims->end())
            UserModel::collectRoles(*it, collected);
    }
    QStringList roles;
    QSet<QString> seen;
    for (const QString &role : collected) {
        const QString key = role.trimmed().toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        roles.append(role);
    }
    return roles;
}

std::optional<QString> UserService::extractTokenRecursive(
    const ordered_json &value, const std::vector<std::string> &keys, int depth)
{
    if (value.is_null() || depth > kMaxTokenDepth)
        return std::nullopt;
    if (value.is_array()) {
        for (const ordered_json &element : value) {
            if (std::optional<QString> token = extractTokenRecursive(element, keys, depth + 1))
                return token;
        }
        return std::nullopt;
    }
    if (!value.is_object())
        return std::nullopt;
    // Keys compared without regard to case; of two keys that coincide, the later value wins.
    std::vector<std::pair<std::string, const ordered_json *>> entries;
    std::map<std::string, size_t> positions;
    for (const auto &[key, member] : value.items()) {
        const std::string lower = lowered(key);
        if (const auto it = positions.find(lower); it != positions.end()) {
            entries[it->second].second = &member;
        } else {
            positions.emplace(lower, entries.size());
            entries.emplace_back(lower, &member);
        }
    }
    const auto lookup = [&](const std::string &key) -> const ordered_json * {
        const auto it = positions.find(key);
        return it == positions.end() ? nullptr : entries[it->second].second;
    };
    for (const std::string &key : keys) {
        const ordered_json *member = lookup(lowered(key));
        // An object or list under a token key holds tokens of its own (searched below); its JSON text is none.
        if (member && !member->is_object() && !member->is_array()) {
            if (std::optional<QString> token = normalizeTokenValue(*member))
                return token;
        }
    }
    for (const char *container : kContainerKeys) {
        if (const ordered_json *member = lookup(container)) {
            if (std::optional<QString> token = extractTokenRecursive(*member, keys, depth + 1))
                return token;
        }
    }
    for (const auto &[key, member] : entries) {
        if (!member->is_object() && !member->is_array())
            continue;
        if (std::optional<QString> token = extractTokenRecursive(*member, keys, depth + 1))
            return token;
    }
    return std::nullopt;
}

std::optional<QString> UserService::extractTokenFromResponse(const ordered_json &body)
{
    return extractTokenRecursive(body, kAccessTokenKeys);
}

std::optional<QString> UserService::extractRefreshTokenFromResponse(const ordered_json &body)
{
    return extractTokenRecursive(body, kRefreshTokenKeys);
}

std::optional<QString> UserService::extractBearerFromHeaders(const HttpHeaders &headers)
{
    return headerToken(headers, "authorization");
}

std::optional<QString> UserService::extractRefreshTokenFromHeaders(const HttpHeaders &headers)
{
    return headerToken(headers, "x-refresh-token");
}

bool UserService::looksLikeUserMap(const ordered_json &map)
{
    if (!map.is_object())
        return false;
    for (const char *key : {"id", "userId", "username", "userName", "email"}) {
        if (map.contains(key))
            return true;
    }
    return false;
}

std::optional<ordered_json> UserService::extractUserDataFromResponse(const ordered_json &body)
{
    if (!body.is_object())
        return std::nullopt;
    if (const auto user = body.find("user"); user != body.end() && user->is_object())
        return *user;
    for (const char *container : {"data", "result", "payload"}) {
        const auto it = body.find(container);
        if (it == body.end() || !it->is_object())
            continue;
        if (const auto user = it->find("user"); user != it->end() && user->is_object())
            return *user;
        if (looksLikeUserMap(*it))
            return *it;
    }
    if (looksLikeUserMap(body))
        return body;
    return std::nullopt;
}
