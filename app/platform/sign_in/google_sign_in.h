#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// What one Google sign-in is made with.
struct GoogleSignInConfig {
    // None: the application's own client identifier.
    std::optional<QString> clientId = std::nullopt;
    // The back end's client identifier, for which an identity token is asked where the platform can.
    std::optional<QString> serverClientId = std::nullopt;
    QStringList scopes;
};

// The account the reader picked, with what Google gave for it; either token may be absent.
struct GoogleSignInAccount {
    std::optional<QString> displayName = std::nullopt;
    QString email;
    std::optional<QString> idToken = std::nullopt;
    std::optional<QString> accessToken = std::nullopt;
};

// The platform's Google sign-in: shows the account picker and hands back the account and its tokens. A failure
// is a PlatformException ("sign_in_failed", "network_error") with a sentence for the reader.
class GoogleSignIn {
public:
    virtual ~GoogleSignIn() = default;
    // Forgets an earlier account, so that the picker shows again.
    virtual QCoro::Task<> signOut() = 0;
    // The account, or none when the reader closed the picker.
    virtual QCoro::Task<std::optional<GoogleSignInAccount>> signIn() = 0;
};

using GoogleSignInFactory = std::function<std::unique_ptr<GoogleSignIn>(GoogleSignInConfig config)>;
