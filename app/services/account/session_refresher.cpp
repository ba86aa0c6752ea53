/*
 * Exchanges the stored refresh token for new tokens by posting it to two endpoints in turn. The
 * public methods turn away a signed-out session first, then meet in tryRefreshSession, which lets
 * concurrent callers await a single exchange. That exchange reads tokens and user record, sends,
 * writes the new tokens and merges the user data into the record. Because each await lets a
 * sign-out or revocation in, the same commit test runs before the request, before the writes and
 * after them.
 */
#include "app/services/account/session_refresher.h"

#include "app/platform/http/http_error.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/auth_reply_reader.h"
#include "app/services/account/user_service.h"
#include "app/services/server_access/device_id_service.h"
#include "app/storage/kv_store.h"
#include "app/storage/token_store.h"
#include "app/utils/async/operation_cancelled.h"

#include <QDebug>

SessionRefresher::SessionRefresher(UserService &users)
    : m_users(users)
{
}

// The token is looked up before a refresh is asked for: if the server rejected A and the store
// already holds an unexpired B, B is returned without a request. If the store still holds A, a
// refresh follows even when A has time left, because the server has refused it.
QCoro::Task<std::optional<QString>> SessionRefresher::refreshAuthToken(std::optional<QString> rejectedToken)
{
    if (m_users.session().signedOut)
        co_return std::nullopt;
    const bool revoked = co_await m_users.sessionRevoked();
    if (revoked)
        co_return std::nullopt;
    const std::optional<QString> stored = co_await m_users.storedAccessToken();
    if (stored && stored != AuthReplyReader::normalizeToken(rejectedToken) && !m_users.isExpired(*stored))
        co_return stored; // another path has refreshed meanwhile
    const bool refreshed = co_await tryRefreshSession();
    if (!refreshed || m_users.session().signedOut)
        co_return std::nullopt;
    // Asked a second time because a revocation can arrive while the refresh is awaited, and the
    // first answer would then be stale.
    const bool revokedSince = co_await m_users.sessionRevoked();
    if (revokedSince)
        co_return std::nullopt;
    // The refresh reports only success or failure, so the token itself is read back from the
    // store.
    const std::optional<QString> renewed = co_await m_users.storedAccessToken();
    if (renewed && !m_users.isExpired(*renewed))
        co_return renewed;
    co_return std::nullopt;
}

// False covers both "nothing to do" and "refresh failed". With a threshold of 300 seconds, a token
// with 600 left returns false without a request, while one with 200 left is refreshed; a missing
// access token is refreshed too, provided a refresh token is stored.
QCoro::Task<bool> SessionRefresher::refreshSessionIfExpiringSoon(std::chrono::seconds threshold)
{
    if (m_users.session().signedOut)
        co_return false;
    const bool revoked = co_await m_users.sessionRevoked();
    if (revoked)
        co_return false;
    TokenStore *store = co_await m_users.tokens();
    const std::optional<QString> refreshRaw = co_await store->readRefreshToken();
    if (!AuthReplyReader::normalizeToken(refreshRaw))
        co_return false;
    const std::optional<QString> access = co_await m_users.storedAccessToken();
    if (access && !m_users.isExpired(*access, threshold))
        co_return false;
    const bool refreshed = co_await tryRefreshSession();
    co_return refreshed;
}

QCoro::Task<bool> SessionRefresher::tryRefreshSession()
{
    if (m_users.session().signedOut)
        co_return false;
    // Passed as a callable, not as a started task, so a caller that joins a running refresh sends
    // no request of its own.
    QCoro::Task<bool> flight = m_users.session().refresh.run([this] { return refreshSessionInternal(); });
    const bool committed = co_await flight;
    co_return committed;
}

QCoro::Task<bool> SessionRefresher::refreshSessionInternal()
{
    // Taken before the first await, so that a revocation arriving at a later suspension shows as a
    // changed number in canCommit.
    const quint64 generation = AccountSecurityClient::revocationGeneration();
    const std::shared_ptr<KvStore> prefs = co_await m_users.preferences();
    // Commit test: not signed out, no revocation since the start, and no stored revocation mark;
    // an absent mark counts as not revoked. It reads live state, so it has to be called again
    // after awaits instead of keeping an earlier result.
    const auto canCommit = [&] {
        return !m_users.session().signedOut && AccountSecurityClient::revocationGeneration() == generation
            && !prefs->getBool(AccountSecurityClient::kSessionRevokedKey).value_or(false);
    };
    if (!canCommit())
        co_return false;
    TokenStore *store = co_await m_users.tokens();
    const std::optional<QString> refreshRaw = co_await store->readRefreshToken();
    const std::optional<QString> refresh = AuthReplyReader::normalizeToken(refreshRaw);
    if (!refresh)
        co_return false;
    const std::optional<QString> access = co_await m_users.storedAccessToken();
    const std::optional<UserModel> storedUser = co_await m_users.loadLocalUserData();
    const std::optional<QString> userId = storedUser ? storedUser->id : std::nullopt;

    ordered_json firstBody = ordered_json::object();
    firstBody["refreshToken"] = *refresh;
    ordered_json secondBody = ordered_json::object();
    // This body carries the access token whether or not it has run out; the expiry test further
    // down governs only the Authorization header.
    if (access && !access->isEmpty())
        secondBody["token"] = *access;
    secondBody["refreshToken"] = *refresh;
    if (userId && !userId->isEmpty())
        secondBody["userId"] = *userId;
    // The order matters: the second endpoint is tried only when the first gives no usable answer,
    // such as a 404, a reply not marked as JSON, or an object without an access token. Outcomes
    // that return inside the loop never reach it.
    const std::pair<QString, ordered_json> attempts[]
        = {{m_users.baseUrl() + UserService::kRefreshTokenPath, firstBody},
            {m_users.baseUrl() + UserService::kRefreshPath, secondBody}};

    const std::map<QString, QString> identity = co_await m_users.context().routing.deviceIds.buildIdentityHeaders();
    for (const auto &[url, body] : attempts) {
        const std::shared_ptr<HttpClient> client = m_users.client(); // stays open while this waits
        if (!client)
            co_return false;
        HttpRequest request("POST", QUrl(url), QByteArray::fromStdString(json::compact(body)));
        request.headers.set("Content-Type", "application/json");
        request.headers.set("Accept", "application/json");
        request.headers.set("X-Refresh-Token", refresh->toUtf8());
        for (const auto &[name, value] : identity)
            request.headers.set(name.toUtf8(), value.toUtf8());
        // An access token that has run out is not sent: the refresh token alone identifies the session.
        if (access && !access->trimmed().isEmpty() && !m_users.isExpired(*access))
            request.headers.set("Authorization", "Bearer " + access->toUtf8());

        HttpResponse reply;
        try {
            QCoro::Task<HttpResponse> sending
                = sendWithin(*client, m_users.context().routing.clock, UserService::kRefreshTimeout, request);
            reply = co_await sending;
        } catch (const AccountRestrictionException &) {
            // A restriction counts as a sign-out: with this flag set, the entry points and
            // canCommit refuse from here on.
            m_users.session().signedOut = true;
            m_users.session().refreshRejected = true;
            co_return false;
        } catch (const HttpError &) {
            // A transport failure says nothing about the refresh token, so refreshRejected stays
            // as it was and a later call can try again. The second endpoint is not tried either.
            co_return false;
        } catch (const OperationCancelled &) {
            co_return false;
        }
        if (reply.status >= 500)
            co_return false;
        // Here the server has judged the refresh token itself, so the refusal is recorded, unlike
        // a status of 500 or above, which leaves the flag alone.
        if (reply.status == 401 || reply.status == 403) {
            m_users.session().refreshRejected = true;
            co_return false;
        }
        // The type is matched by containment, so "application/json; charset=utf-8" passes; a
        // missing header reads as empty and fails.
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
        // The body has precedence for both tokens; the reply headers are read only for one the
        // body lacks.
        std::optional<QString> newAccess = AuthReplyReader::extractTokenFromResponse(*parsed);
        if (!newAccess)
            newAccess = AuthReplyReader::extractBearerFromHeaders(reply.headers);
        std::optional<QString> newRefresh = AuthReplyReader::extractRefreshTokenFromResponse(*parsed);
        if (!newRefresh)
            newRefresh = AuthReplyReader::extractRefreshTokenFromHeaders(reply.headers);
        if (!newAccess || newAccess->isEmpty())
            continue;
        // Last test before anything is stored: the request may have taken long enough for a
        // sign-out to arrive.
        if (!canCommit())
            co_return false;

        co_await store->writeToken(*newAccess);
        // A reply without a new refresh token keeps the one just used, so the session can be
        // renewed again.
        co_await store->writeRefreshToken(newRefresh.value_or(*refresh));
        try {
            const std::optional<ordered_json> replyUser = AuthReplyReader::extractUserDataFromResponse(*parsed);
            // Without user data in the reply, the stored record is combined with the new token
            // instead; when that gives no record, nothing is saved.
            const std::optional<UserModel> merged = replyUser
                ? std::optional<UserModel>(mergeRefreshedUserData(storedUser, *replyUser, *newAccess))
                : m_users.mergeLocalUserWithToken(storedUser, *newAccess);
            if (merged) {
                QCoro::Task<> saving = m_users.saveUserData(*merged);
                co_await saving;
            }
        } catch (const UserModel::FormatError &) {
            co_return false; // the new tokens stay; the user record could not be read
        }
        // The writes above are awaited too, so listeners are told and the rejection flag is
        // cleared only once the test holds again.
        if (canCommit()) {
            m_users.session().refreshRejected = false;
            m_users.session().changes.add({});
            qDebug() << "✅ Session refreshed";
            co_return true;
        }
        // A sign-out or revocation arrived during the writes: undo them unless a newer sign-in replaced the token.
        const std::optional<QString> current = co_await m_users.storedAccessToken();
        if (current == newAccess) {
            co_await store->deleteToken();
            co_await store->deleteRefreshToken();
            co_await prefs->remove(AccountSecurityClient::kUserDataKey);
        }
        co_return false;
    }
    co_return false;
}

// Lays the reply's user fields over the stored record, so fields the reply omits survive a
// refresh.
UserModel SessionRefresher::mergeRefreshedUserData(
    const std::optional<UserModel> &stored, const ordered_json &replyUser, const QString &newToken)
{
    std::optional<QString> replyId;
    if (const ordered_json *id = json::findAny(replyUser, {"id", "userId", "Id", "UserId"}))
        replyId = UserModel::textOf(*id).value_or(QString()).trimmed();
    // A missing id on either side counts as the same user. With stored id "7" and reply id "9" the
    // merge starts from an empty object, so nothing of user 7 passes to user 9.
    const bool sameUser = stored && (!replyId || replyId->isEmpty() || !stored->id || *stored->id == *replyId);
    ordered_json map = sameUser ? stored->toJson() : ordered_json::object();
    // A null in the reply does not erase a stored value: stored name "A" with a reply name of null
    // stays "A".
    for (const auto &[key, value] : replyUser.items()) {
        if (!value.is_null())
            map[key] = value;
    }
    // Only a reply with no role key takes roles from the token, and these are added, not
    // substituted: stored [user] and token [user, admin] give [user, admin].
    if (!replyUser.contains("roles") && !replyUser.contains("Roles") && !replyUser.contains("role")) {
        QStringList roles = sameUser ? stored->roles : QStringList();
        for (const QString &role : AuthReplyReader::extractRolesFromToken(newToken)) {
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
