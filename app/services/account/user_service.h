#pragma once

#include "app/models/account/user_model.h"
#include "app/models/account/whatsapp_otp_challenge_info.h"
#include "app/services/account/auth_reply_reader.h"
#include "app/services/account/social_auth_config.h"
#include "app/services/account/user_session.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/utils/network/http_headers.h"

#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AccountDeletion;
class AppleSignIn;
class CurrentUserProfile;
class GoogleSignIn;
class KvStore;
class PasswordSignIn;
class ReadingPreferencesClient;
class SessionRefresher;
class SocialAuthSettings;
class TokenStore;
class UserListsClient;
class WhatsAppSignIn;

// The session API of the application: the current access token (refreshed when it has run out), the signed-in
// test, the stored user, the standard request headers and the session-change stream. The application has one,
// made by its services' owner (tests make their own); every instance works over one shared UserSession and the
// token and key-value stores, so they agree at every moment. Every call goes through the instance's client chain, whose
// outer layer throws AccountRestrictionException for a restricted answer. The flows over the session (sign-in,
// profile, preferences, lists, deletion, social switches) are classes of their own that the service owns and
// forwards to; the token and reply readers are AuthReplyReader's.
class UserService {
public:
    static constexpr std::chrono::seconds kRefreshTimeout {30};
    static constexpr std::chrono::seconds kDefaultRefreshThreshold {300};
    static inline const QString kRefreshTokenPath = QStringLiteral("/api/Auth/refresh-token");
    static inline const QString kRefreshPath = QStringLiteral("/api/Auth/refresh");
    static constexpr std::chrono::seconds kRequestTimeout {30};
    static inline const QString kProfilePath = QStringLiteral("/api/User/profile");
    static inline const QString kPreferencesPath = QStringLiteral("/api/User/preferences?appType=BookReading");
    static inline const QString kFavoritesPath = QStringLiteral("/api/User/favorites");
    static inline const QString kLikesPath = QStringLiteral("/api/User/likes");
    static inline const QString kDeepSeekUsagePath = QStringLiteral("/api/rate-limit/deepseek");
    static inline const QString kSocialConfigPath = QStringLiteral("/api/Auth/social-config");
    static inline const QString kLoginPath = QStringLiteral("/api/Auth/login");
    static inline const QString kWhatsAppRequestCodePath = QStringLiteral("/api/Auth/whatsapp/request-code");
    static inline const QString kWhatsAppVerifyPath = QStringLiteral("/api/Auth/whatsapp/verify");
    static inline const QString kDefaultProfileImagePath = QStringLiteral("/images/default_profile.png");
    static inline const QString kGoogleConfigPath = QStringLiteral("/api/Auth/google-config");
    static inline const QString kAppleLoginPath = QStringLiteral("/api/Auth/apple-login");
    // The Apple exchange's whole budget, measured on the clock from its start.
    static constexpr std::chrono::seconds kAppleLoginBudget {45};
    // The Google exchange's endpoints, in the order they are tried.
    static const QStringList &googleLoginPaths();

    // What Google gave for the account; the tokens may be absent or blank, one of them must be usable.
    struct GoogleSignInTokens {
        std::optional<QString> accessToken = std::nullopt;
        std::optional<QString> displayName = std::nullopt;
        QString email;
        std::optional<QString> idToken = std::nullopt;
    };
    // What the Apple credential gave, and the Apple web client identifier of the social configuration.
    struct AppleSignInTokens {
        std::optional<QString> authorizationCode = std::nullopt;
        std::optional<QString> clientId = std::nullopt;
        std::optional<QString> displayName = std::nullopt;
        std::optional<QString> email = std::nullopt;
        std::optional<QString> identityToken = std::nullopt;
        std::optional<QString> userIdentifier = std::nullopt;
    };

    struct Context {
        RoutingHttpClient::Context routing;
        UserSession &session;
        // Null: the process's stores.
        TokenStore *tokens = nullptr;
        std::shared_ptr<KvStore> preferences;
        // Makes the plain client of a region check (no routing, no client headers); null: a platform client.
        std::function<std::shared_ptr<HttpClient>()> plainClient = nullptr;

        // The process's: the owner's routing context and session.
        static Context process();
    };

    // transport is the plain client at the bottom of the chain (a new platform client when null).
    explicit UserService(Context context = Context::process(), std::unique_ptr<HttpClient> transport = nullptr);
    // The application's one user service, owned by its services' owner; services and screens borrow it.
    static UserService &instance();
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
    // PasswordSignIn's, WhatsAppSignIn's, GoogleSignIn's and AppleSignIn's, each storing the session it opens.
    QCoro::Task<UserModel> login(QString username, QString password);
    QCoro::Task<std::optional<UserModel>> registerUser(QString email, QString password, QString username);
    QCoro::Task<WhatsAppOtpChallengeInfo> requestWhatsAppCode(QString phoneNumber);
    QCoro::Task<UserModel> verifyWhatsAppCode(
        QString challengeId, QString code, std::optional<QString> name, QString phoneNumber);
    QCoro::Task<UserModel> loginWithGoogle(GoogleSignInTokens tokens);
    QCoro::Task<std::optional<QString>> fetchGoogleClientId(bool preferWeb = false);
    QCoro::Task<UserModel> loginWithApple(AppleSignInTokens tokens);
    // Sets the latch, removes both tokens and the stored user and announces the change. Local only: the back end
    // has no endpoint that revokes a token.
    QCoro::Task<> logout();

    // The reading preferences as the server keeps them.
    struct ReadingPreferences {
        double fontSize = 20;
        double lineHeight = 1.7;
        bool isDarkMode = false;
        quint32 backgroundColor = 0xFFFFFFFF; // ARGB
        std::optional<bool> useZazeScript = std::nullopt; // only while the choice is the user's own
    };

    // CurrentUserProfile's, ReadingPreferencesClient's, UserListsClient's, AccountDeletion's and
    // SocialAuthSettings's.
    QCoro::Task<std::optional<UserModel>> getCurrentUser();
    QCoro::Task<UserModel> updateProfile(bool useZazeScript);
    QCoro::Task<std::optional<ordered_json>> getPreferences();
    QCoro::Task<bool> updatePreferences(ReadingPreferences preferences);
    QCoro::Task<bool> updateTtsVoicePreference(QString voice);
    QCoro::Task<ordered_json> getFavorites();
    QCoro::Task<ordered_json> getLikes();
    QCoro::Task<std::optional<ordered_json>> getDeepSeekUsage();
    QCoro::Task<> deleteAccount();
    QCoro::Task<std::optional<SocialAuthConfig>> fetchSocialAuthConfig();
    QCoro::Task<bool> canUseSocialAuthInCurrentRegion();

    // For the flows over the session.
    // A POST of the JSON body with the identity headers and no token: sign-in asks for a session, it has none yet.
    QCoro::Task<HttpRequest> signInRequest(QString path, ordered_json body);
    // A request to the base with the standard headers.
    QCoro::Task<HttpRequest> standardRequest(QByteArray method, QString path);
    // Through the client chain within the limit; throws OperationCancelled when the service has been disposed of,
    // so nothing goes out over a closed chain.
    QCoro::Task<HttpResponse> send(HttpRequest request, std::chrono::milliseconds limit = kRequestTimeout);
    static bool isJsonAnswer(const HttpResponse &response);
    // The body as JSON, or none when it does not parse.
    static std::optional<ordered_json> decodeBody(const HttpResponse &response);
    // Stores a complete sign-in and announces it once, after the user record is stored, so that a listener
    // reads the new user.
    QCoro::Task<> storeSignIn(QString access, std::optional<QString> refresh, UserModel user);
    QCoro::Task<bool> tryRefreshSession();
    QCoro::Task<TokenStore *> tokens();
    QCoro::Task<std::shared_ptr<KvStore>> preferences();
    QCoro::Task<bool> sessionRevoked();
    QCoro::Task<std::optional<QString>> storedAccessToken();
    bool isExpired(const QString &token, std::chrono::seconds skew = AuthReplyReader::kDefaultSkew) const;
    // The stored user with the token's roles added, or the token's own user; none while signed out.
    std::optional<UserModel> mergeLocalUserWithToken(const std::optional<UserModel> &user, const QString &token) const;
    UserSession &session() { return m_session; }
    Context &context() { return m_context; }

private:
    QCoro::Task<> writeAuthToken(QString token);

    Context m_context;
    UserSession &m_session;
    QString m_baseUrl;
    std::shared_ptr<HttpClient> m_client;
    std::unique_ptr<SessionRefresher> m_refresher;
    std::unique_ptr<PasswordSignIn> m_passwordSignIn;
    std::unique_ptr<WhatsAppSignIn> m_whatsAppSignIn;
    std::unique_ptr<GoogleSignIn> m_googleSignIn;
    std::unique_ptr<AppleSignIn> m_appleSignIn;
    std::unique_ptr<CurrentUserProfile> m_profile;
    std::unique_ptr<ReadingPreferencesClient> m_readingPreferences;
    std::unique_ptr<UserListsClient> m_lists;
    std::unique_ptr<AccountDeletion> m_deletion;
    std::unique_ptr<SocialAuthSettings> m_socialSettings;
};
