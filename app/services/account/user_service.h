#pragma once

#include "app/models/account/user_model.h"
#include "app/platform/http_headers.h"
#include "app/services/account/user_session.h"
#include "app/services/server_access/routing_http_client.h"

#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class KvStore;
class TokenStore;

// The session API of the application: the current access token (refreshed when it has run out), the signed-in
// test, the stored user, the standard request headers and the session-change stream. Instances are cheap and
// owned by their users; all of them work over one shared UserSession and the token and key-value stores, so
// they agree at every moment. Every call goes through the instance's client chain, whose outer layer throws
// AccountRestrictionException for a restricted answer.
class UserService {
public:
    static constexpr std::chrono::seconds kDefaultSkew {30};
    static constexpr std::chrono::seconds kRefreshTimeout {30};
    static constexpr std::chrono::seconds kDefaultRefreshThreshold {300};
    static constexpr int kMaxTokenDepth = 6;
    static inline const QString kRefreshTokenPath = QStringLiteral("/api/Auth/refresh-token");
    static inline const QString kRefreshPath = QStringLiteral("/api/Auth/refresh");

    struct Context {
        RoutingHttpClient::Context routing;
        UserSession &session;
        // Null: the process's stores.
        TokenStore *tokens = nullptr;
        std::shared_ptr<KvStore> preferences;

        static Context process();
    };

    // transport is the plain client at the bottom of the chain (a new platform client when null).
    explicit UserService(Context context = Context::process(), std::unique_ptr<HttpClient> transport = nullptr);
    ~UserService();
    UserService(const UserService &) = delete;
    UserService &operator=(const UserService &) = delete;

    const QString &baseUrl() const { return m_baseUrl; }
    // The instance's client chain, null after dispose; a call holding the copy keeps it open until it ends.
    std::shared_ptr<HttpClient> client() const { return m_client; }
    // Closes the client chain, down to the plain client.
    void dispose();

    QCoro::Task<std::optional<QString>> getAuthToken();
    QCoro::Task<bool> isLoggedIn();
    QCoro::Task<bool> hasRefreshToken();
    QCoro::Task<std::optional<UserModel>> loadLocalUserData();
    // Accept, Content-Type, the identity headers and, with a token, Authorization.
    QCoro::Task<HttpHeaders> getHeaders();
    QCoro::Task<> saveUserData(UserModel user);
    BroadcastStream<SessionChange> &sessionChanges() { return m_session.changes; }
    bool isSignedOut() const { return m_session.signedOut; }

    // The refresh after the server rejected a token: a usable token or none.
    QCoro::Task<std::optional<QString>> refreshAuthToken(std::optional<QString> rejectedToken);
    // Refreshes when the access token has no more than threshold left: true when a refresh committed.
    QCoro::Task<bool> refreshSessionIfExpiringSoon(std::chrono::seconds threshold = kDefaultRefreshThreshold);

    // The sign-in flows' writers.
    QCoro::Task<> saveAuthToken(QString token);
    QCoro::Task<> saveRefreshToken(QString token);
    QCoro::Task<> clearAuthToken();
    QCoro::Task<> clearRefreshToken();
    // Builds and stores the session of a sign-in reply; throws UserError when it has no token or no user.
    QCoro::Task<UserModel> finalizeAuth(HttpHeaders headers, ordered_json body, QString authTraceLabel = {});
    // Sets the latch, removes both tokens and the stored user and announces the change.
    QCoro::Task<> logout();

    // Readers of tokens, claims and replies (no state).
    static std::optional<QString> normalizeToken(const std::optional<QString> &value);
    static std::optional<QString> normalizeTokenValue(const ordered_json &value);
    static std::optional<ordered_json> decodeJwtPayload(const QString &token);
    static bool isJwtExpired(const QString &token, qint64 nowUtcMs, std::chrono::seconds skew = kDefaultSkew);
    static std::optional<UserModel> buildUserFromToken(const QString &token);
    static QStringList extractRolesFromToken(const QString &token);
    static std::optional<QString> extractTokenRecursive(
        const ordered_json &value, const std::vector<std::string> &keys, int depth = 0);
    static std::optional<QString> extractTokenFromResponse(const ordered_json &body);
    static std::optional<QString> extractRefreshTokenFromResponse(const ordered_json &body);
    static std::optional<QString> extractBearerFromHeaders(const HttpHeaders &headers);
    static std::optional<QString> extractRefreshTokenFromHeaders(const HttpHeaders &headers);
    static std::optional<ordered_json> extractUserDataFromResponse(const ordered_json &body);
    static bool looksLikeUserMap(const ordered_json &map);

private:
    QCoro::Task<TokenStore *> tokens();
    QCoro::Task<std::shared_ptr<KvStore>> preferences();
    QCoro::Task<bool> sessionRevoked();
    QCoro::Task<std::optional<QString>> storedAccessToken();
    bool isExpired(const QString &token, std::chrono::seconds skew = kDefaultSkew) const;

    QCoro::Task<bool> tryRefreshSession();
    QCoro::Task<bool> refreshSessionInternal();
    std::optional<UserModel> mergeLocalUserWithToken(const std::optional<UserModel> &user, const QString &token) const;
    static UserModel mergeRefreshedUserData(
        const std::optional<UserModel> &stored, const ordered_json &replyUser, const QString &newToken);

    Context m_context;
    UserSession &m_session;
    QString m_baseUrl;
    std::shared_ptr<HttpClient> m_client;
};
