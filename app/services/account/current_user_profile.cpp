// The signed-in user's profile as the server has it.
#include "app/services/account/current_user_profile.h"

#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/auth_reply_reader.h"
#include "app/services/account/user_service.h"
#include "app/storage/token_store.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

ordered_json roleArray(const QStringList &roles)
{
    ordered_json list = ordered_json::array();
    for (const QString &role : roles)
        list.push_back(role);
    return list;
}

} // namespace

CurrentUserProfile::CurrentUserProfile(UserService &users)
    : m_users(users)
{
}

// Prefers the server's profile and falls back to what is stored. Nothing is returned once the
// session is signed out or revoked, when no token is left, or after a failure caught here; of
// those failures, only a restriction also marks the session signed out.
QCoro::Task<std::optional<UserModel>> CurrentUserProfile::getCurrentUser()
{
    bool restricted = false;
    try {
        QCoro::Task<std::optional<UserModel>> loading = m_users.loadLocalUserData();
        const std::optional<UserModel> stored = co_await std::move(loading);
        QCoro::Task<std::optional<QString>> reading = m_users.getAuthToken();
        const std::optional<QString> token = co_await std::move(reading);
        const bool revoked = co_await m_users.sessionRevoked();
        // Checked after the reads above, because a sign-out can happen while they are awaited.
        if (m_users.session().signedOut || revoked)
            co_return std::nullopt;
        if (token && !token->trimmed().isEmpty()) {
            QCoro::Task<std::optional<UserModel>> asking = readProfile(*token, stored);
            std::optional<UserModel> user = co_await std::move(asking);
            co_return user;
        }
        // getAuthToken gave nothing usable, but the store may still hold an access or refresh
        // token. Either one is enough to go on with the stored user without asking the server;
        // with neither, there is no user.
        TokenStore *store = co_await m_users.tokens();
        const std::optional<QString> access = AuthReplyReader::normalizeToken(co_await store->readToken());
        const std::optional<QString> refresh = AuthReplyReader::normalizeToken(co_await store->readRefreshToken());
        if (!access && !refresh)
            co_return std::nullopt;
        co_return m_users.mergeLocalUserWithToken(stored, access.value_or(QString()));
    } catch (const AccountRestrictionException &) {
        restricted = true;
    } catch (const std::exception &error) {
        qDebug().noquote().nospace() << "Error getting user info: " << error.what();
    }
    if (restricted)
        m_users.session().signedOut = true;
    co_return std::nullopt;
}

// Builds a new request at each call, so the repeat after a refresh does not resend the one made
// before it.
QCoro::Task<HttpResponse> CurrentUserProfile::getProfile()
{
    QCoro::Task<HttpRequest> building = m_users.standardRequest("GET", UserService::kProfilePath);
    HttpRequest request = co_await std::move(building);
    QCoro::Task<HttpResponse> sending = m_users.send(std::move(request));
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

// token and stored are taken by value: a coroutine may resume after the caller's arguments are
// gone, so it needs its own copies.
QCoro::Task<std::optional<UserModel>> CurrentUserProfile::readProfile(QString token, std::optional<UserModel> stored)
{
    // Read before the first request, so that a revocation while the profile is being fetched shows
    // up as a different number in the later checks.
    const quint64 generation = AccountSecurityClient::revocationGeneration();
    bool restricted = false;
    try {
        QCoro::Task<HttpResponse> asking = getProfile();
        const HttpResponse response = co_await std::move(asking);
        if (response.status == 200) {
            qDebug().noquote().nospace() << "👤 Profile status code: " << response.status;
            qDebug().noquote().nospace() << "👤 Content-Type: "
                                         << response.headers.value("Content-Type").value_or(QByteArray());
            // Such a 200 leaves the stored user exactly as it is: no merge with the token and no
            // save.
            if (!UserService::isJsonAnswer(response)) {
                qDebug() << "⚠️ Profile API returned non-JSON, using cache";
                co_return stored;
            }
            QCoro::Task<std::optional<UserModel>> accepting = acceptProfileAnswer(response, token, stored, generation);
            std::optional<UserModel> user = co_await std::move(accepting);
            co_return user;
        }
        if (response.status == 401 || response.status == 403) {
            // One refresh and one repeat at most: a second rejection falls through to the merge
            // below and is not retried.
            const bool refreshed = co_await m_users.tryRefreshSession();
            if (refreshed) {
                QCoro::Task<HttpResponse> again = getProfile();
                const HttpResponse repeated = co_await std::move(again);
                if (repeated.status == 200 && UserService::isJsonAnswer(repeated)) {
                    // The refresh may have replaced the token, so roles and id are taken from the
                    // current one. The generation stays the one from the start, so a revocation
                    // during the refresh is noticed too.
                    const std::optional<QString> fresh = co_await m_users.getAuthToken();
                    QCoro::Task<std::optional<UserModel>> accepting
                        = acceptProfileAnswer(repeated, fresh.value_or(QString()), stored, generation);
                    std::optional<UserModel> user = co_await std::move(accepting);
                    co_return user;
                }
            }
            // Not signed out: the stored user keeps the token's roles until the session is settled.
            std::optional<UserModel> merged = m_users.mergeLocalUserWithToken(stored, token);
            // Compared here as well, since the refresh and the repeat were awaited; saving after a
            // revocation would put the user back into storage.
            if (!merged || AccountSecurityClient::revocationGeneration() != generation)
                co_return std::nullopt;
            co_await m_users.saveUserData(*merged);
            co_return merged;
        }
        if (response.status == 404)
            qDebug() << "⚠️ Profile API 404, using cache";
        // Other statuses, a 500 for instance, give the merged user too, but unlike the 401 and 403
        // path nothing is saved.
        co_return m_users.mergeLocalUserWithToken(stored, token);
    } catch (const AccountRestrictionException &) {
        restricted = true;
    } catch (const std::exception &error) {
        qDebug().noquote().nospace() << "Fetching profile failed, using cache: " << error.what();
    }
    if (restricted) {
        m_users.session().signedOut = true;
        co_return std::nullopt;
    }
    co_return m_users.mergeLocalUserWithToken(stored, token);
}

QCoro::Task<std::optional<UserModel>> CurrentUserProfile::acceptProfileAnswer(
    HttpResponse response, QString token, std::optional<UserModel> stored, quint64 revocationGeneration)
{
    const std::optional<ordered_json> body = UserService::decodeBody(response);
    if (!body)
        throw std::runtime_error("the profile answer is not JSON");
    // A sign-out or revocation while the profile was on its way wins: the answer must not bring the user back.
    if (m_users.session().signedOut || AccountSecurityClient::revocationGeneration() != revocationGeneration)
        co_return std::nullopt;
    // Nothing is awaited between the check above and the call that saves, so no other coroutine on
    // this thread can sign the user out in between.
    UserModel user = buildProfileUser(*body, token, stored);
    co_await m_users.saveUserData(user);
    co_return user;
}

// The server's fields come first, and gaps in id and roles are filled from the token and the
// stored user. A body that is no object counts as an empty one, so the user then rests on those
// two sources alone.
UserModel CurrentUserProfile::buildProfileUser(
    const ordered_json &body, const QString &token, const std::optional<UserModel> &stored) const
{
    ordered_json map = body.is_object() ? body : ordered_json::object();
    const QStringList roles = AuthReplyReader::extractRolesFromToken(token) + (stored ? stored->roles : QStringList());
    if (!map.contains("roles") && !roles.isEmpty())
        map["roles"] = roleArray(roles);
    // Any of the three spellings counts as an id from the server. Otherwise the token's id goes
    // before the stored one, and with neither the map stays without an id.
    if (!map.contains("id") && !map.contains("userId") && !map.contains("Id")) {
        const std::optional<UserModel> fromToken = AuthReplyReader::buildUserFromToken(token);
        std::optional<QString> id = fromToken ? fromToken->id : std::nullopt;
        if (!id && stored)
            id = stored->id;
        if (id)
            map["id"] = *id;
    }
    UserModel user = UserModel::fromJson(map);
    // A roles key that is present but empty passes the check above, so the parsed result is tested
    // too: {"id": "7", "roles": []} with the token role "editor" is parsed twice and ends with
    // "editor".
    if (user.roles.isEmpty() && !roles.isEmpty()) {
        map["roles"] = roleArray(roles);
        user = UserModel::fromJson(map);
    }
    return user;
}

QCoro::Task<UserModel> CurrentUserProfile::updateProfile(bool useZazeScript)
{
    try {
        QCoro::Task<HttpRequest> building = m_users.standardRequest("PUT", UserService::kProfilePath);
        HttpRequest request = co_await std::move(building);
        request.setJsonBody(QByteArray::fromStdString(json::compact(ordered_json {{"useZazeScript", useZazeScript}})));
        QCoro::Task<HttpResponse> sending = m_users.send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        // Only 200 counts as success, since the updated user is read from the body; a 204 would
        // carry none.
        if (response.status != 200)
            throw std::runtime_error("Update profile failed");
        if (!UserService::isJsonAnswer(response))
            throw std::runtime_error("Update profile API returned non-JSON");
        const std::optional<ordered_json> body = UserService::decodeBody(response);
        if (!body || !body->is_object())
            throw std::runtime_error("Update profile API returned no object");
        UserModel user = UserModel::fromJson(*body);
        if (!m_users.session().signedOut) // signed out meanwhile: the user is not stored again
            co_await m_users.saveUserData(user);
        co_return user;
    } catch (const AccountRestrictionException &) {
        // Both handlers pass the failure on with its type intact; a restriction merely skips the
        // log line.
        throw;
    } catch (const std::exception &error) {
        qDebug().noquote().nospace() << "Update profile error: " << error.what();
        throw;
    }
}
