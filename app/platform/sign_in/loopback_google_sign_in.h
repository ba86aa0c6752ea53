#pragma once

#include "app/config/google_oauth_settings.h"
#include "app/platform/sign_in/google_sign_in.h"

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class HttpClient;
class UrlOpener;

// Google sign-in on the desktop: the authorization-code flow with PKCE (S256) in the system browser, the redirect
// taken by a one-shot listener on 127.0.0.1, the code exchanged for tokens over the given client, the e-mail and
// name read from the identity token's claims. The account picker always shows ("prompt=select_account"), which
// is what signing out of an earlier account gives elsewhere. No code or token is ever logged.
class LoopbackGoogleSignIn final : public GoogleSignIn {
public:
    static constexpr std::chrono::minutes kRedirectWait {5};
    static constexpr std::chrono::seconds kTokenTimeout {30};
    static inline const QString kRedirectPath = QStringLiteral("/oauth2/callback");
    // "openid" makes Google return an identity token beside the access token.
    static inline const QString kScope = QStringLiteral("openid email profile");

    // The application's own client identifier (the bundle's configuration), or none.
    using ClientIdSource = std::function<QCoro::Task<std::optional<QString>>()>;

    struct Dependencies {
        Clock &clock;
        std::shared_ptr<HttpClient> http;
        std::shared_ptr<UrlOpener> browser;
        ClientIdSource applicationClientId;
        GoogleOAuthSettings settings = GoogleOAuthSettings::current();
        // Told the port once the listener is open (tests look at it afterwards).
        std::function<void(int port)> onListening = nullptr;
    };

    LoopbackGoogleSignIn(Dependencies dependencies, GoogleSignInConfig config);

    QCoro::Task<> signOut() override;
    QCoro::Task<std::optional<GoogleSignInAccount>> signIn() override;

    // base64url without padding.
    static QString base64Url(const QByteArray &bytes);
    static QString codeChallenge(const QString &verifier);

private:
    QCoro::Task<std::optional<QString>> resolveClientId();
    QCoro::Task<GoogleSignInAccount> exchangeCode(
        QString clientId, QString code, QString verifier, QString redirectUri);

    Dependencies m_dependencies;
    GoogleSignInConfig m_config;
};
