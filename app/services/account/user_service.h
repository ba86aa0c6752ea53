#pragma once

#include "app/models/account/user_model.h"
#include "app/models/account/whatsapp_otp_challenge_info.h"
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

class KvStore;
class TokenStore;

// The session API of the application: the current access token (refreshed when it has run out), the signed-in
// test, the stored user, the standard request headers and the session-change stream. The application has one,
// made by its services' owner (tests make their own); every instance works over one shared UserSession and the
// token and key-value stores, so they agree at every moment. Every call goes through the instance's client chain, whose
// outer layer throws AccountRestrictionException for a restricted answer.
class UserService {
public:
    static constexpr std::chrono::seconds kDefaultSkew {30};
    static constexpr std::chrono::seconds kRefreshTimeout {30};
    static constexpr std::chrono::seconds kDefaultRefreshThreshold {300};
    static constexpr int kMaxTokenDepth = 6;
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
    // Password sign-in: the name as given, the password exactly as typed. Stores the session and returns the user;
    // throws UserError with the text to show (a restriction and other failures of the request as they come).
    QCoro::Task<UserModel> login(QString username, QString password);
    // Opens an account over the registration endpoints and body shapes in turn, then its session: the user, or
    // none when the account was made but no sign-in succeeded. The password is sent as typed, at registration and
    // at the sign-in after it, so that it later signs in from the sign-in screen too.
    QCoro::Task<std::optional<UserModel>> registerUser(QString email, QString password, QString username);
    // Sends a one-time code to the WhatsApp number; the challenge to verify it against.
    QCoro::Task<WhatsAppOtpChallengeInfo> requestWhatsAppCode(QString phoneNumber);
    // Signs in (or opens the account, with a name) with the code; a restriction signs the session out first.
    QCoro::Task<UserModel> verifyWhatsAppCode(
        QString challengeId, QString code, std::optional<QString> name, QString phoneNumber);
    // Exchanges Google's tokens for a session over every endpoint and body shape in turn; the last recorded
    // failure when none opens one. A restriction passes through at once.
    QCoro::Task<UserModel> loginWithGoogle(GoogleSignInTokens tokens);
    // The client identifier of the back end's Google configuration, or none; only a restriction passes.
    QCoro::Task<std::optional<QString>> fetchGoogleClientId(bool preferWeb = false);
    // Exchanges an Apple identity token for a session within kAppleLoginBudget; a time-out throws
    // TimeLimitExceeded or HttpError, and a restriction signs the session out before it passes on.
    QCoro::Task<UserModel> loginWithApple(AppleSignInTokens tokens);
    // Debug line "[AppleAuth] " + text: addresses, statuses and booleans only.
    static void logAppleAuth(const QString &text);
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

    // The user as the server has it now, stored and the latch lifted; else the best local answer (the stored
    // user with the token's roles) or none. Never fails; a restriction sets the latch and gives none.
    QCoro::Task<std::optional<UserModel>> getCurrentUser();
    // Puts the script flag on the profile and stores the user the server returns; every failure is passed on.
    QCoro::Task<UserModel> updateProfile(bool useZazeScript);
    // The server's preferences, normalised; none when signed out, refused or unreadable. Passes on only
    // AccountRestrictionException, as do the two writers below, which answer false for every other failure.
    QCoro::Task<std::optional<ordered_json>> getPreferences();
    // True when the server stored them; an older server without the endpoint gets the script on the profile.
    QCoro::Task<bool> updatePreferences(ReadingPreferences preferences);
    QCoro::Task<bool> updateTtsVoicePreference(QString voice);
    // The entries of `settings` lifted to the top level where the top level lacks them; the script flag of
    // `settings` wins, and the sizes, dark mode and background are taken under their other names.
    static ordered_json normalizePreferencesPayload(const ordered_json &payload);
    // The PUT body: the script pair first when given, then the sizes, dark mode, background and direction.
    static ordered_json preferencesBody(const ReadingPreferences &preferences);

    // The user's favourites and likes as the server lists them; an empty list for every failure. The AI
    // assistant's quota object, or none. All three pass on only AccountRestrictionException.
    QCoro::Task<ordered_json> getFavorites();
    QCoro::Task<ordered_json> getLikes();
    QCoro::Task<std::optional<ordered_json>> getDeepSeekUsage();

    // Asks the back end to delete the account over its deletion endpoints in turn and signs out when one does;
    // throws UserError with the text to show otherwise (AccountRestrictionException as it comes).
    QCoro::Task<> deleteAccount();
    // The text to show for a failed answer (a server text, or the friendly text of the status), or none.
    static std::optional<QString> parseErrorMessage(const QString &body, int status);
    static std::optional<QString> statusToFriendlyMessage(int status);
    static bool looksLikeHtml(const QString &text);

    // The back end's switches of social sign-in; none when it cannot tell. Sends only "Accept".
    QCoro::Task<std::optional<SocialAuthConfig>> fetchSocialAuthConfig();
    // Social sign-in is offered only where the country is known and is not China.
    QCoro::Task<bool> canUseSocialAuthInCurrentRegion();
    // A switch of the server: booleans, numbers (0 is false) and the words true/false, 1/0, yes/no in any case;
    // anything else, or no value (null), gives the fallback.
    static bool toBool(const ordered_json *value, bool fallback = false);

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
    // A POST of the JSON body with the identity headers and no token: sign-in asks for a session, it has none yet.
    QCoro::Task<HttpRequest> signInRequest(QString path, ordered_json body);
    QCoro::Task<std::optional<UserModel>> tryLoginAfterRegister(
        std::optional<QString> email, QString password, QString username);
    // True when a registration failure text says nothing specific, so a later specific one replaces it.
    static bool isGenericErrorText(const QString &text);
    // The reply's user map made readable: id and username from their other spellings, token fields dropped.
    static UserModel userFromReplyMap(ordered_json map);
    // Stores a complete sign-in and announces it once, after the user record is stored, so that a listener
    // reads the new user.
    QCoro::Task<> storeSignIn(QString access, std::optional<QString> refresh, UserModel user);
    QCoro::Task<> writeAuthToken(QString token);
    // Through the client chain within the limit; throws OperationCancelled when the service has been disposed of,
    // so nothing goes out over a closed chain.
    QCoro::Task<HttpResponse> send(HttpRequest request, std::chrono::milliseconds limit = kRequestTimeout);

    // A request to the base with the standard headers.
    QCoro::Task<HttpRequest> standardRequest(QByteArray method, QString path);
    static bool isJsonAnswer(const HttpResponse &response);
    // The body as JSON, or none when it does not parse.
    static std::optional<ordered_json> decodeBody(const HttpResponse &response);
    QCoro::Task<HttpResponse> getProfile();
    UserModel buildProfileUser(
        const ordered_json &body, const QString &token, const std::optional<UserModel> &stored) const;
    QCoro::Task<std::optional<UserModel>> acceptProfileAnswer(
        HttpResponse response, QString token, std::optional<UserModel> stored, quint64 revocationGeneration);
    QCoro::Task<std::optional<UserModel>> readProfile(QString token, std::optional<UserModel> stored);
    QCoro::Task<std::optional<ordered_json>> readPreferencesAnswer(HttpResponse response);
    QCoro::Task<ordered_json> getUserList(QString path, QString failedText, QString nonJsonText, QString logPrefix);
    QCoro::Task<HttpResponse> sendAccountDeletionRequest(
        std::optional<ordered_json> body, QString path, QByteArray method, bool allowRefresh = true);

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
