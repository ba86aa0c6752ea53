#pragma once

#include <QString>

// Where the desktop Google sign-in asks: Google's authorization and token endpoints (settings, with Google's
// addresses as defaults), and the secret Google gives desktop clients, empty unless installed or set in
// ZELMORA_GOOGLE_CLIENT_SECRET. ZELMORA_GOOGLE_AUTHORIZATION_URL and ZELMORA_GOOGLE_TOKEN_URL replace the
// endpoints.
struct GoogleOAuthSettings {
    QString authorizationEndpoint = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
    QString tokenEndpoint = QStringLiteral("https://oauth2.googleapis.com/token");
    QString clientSecret;

    static const GoogleOAuthSettings &current();
    static void install(GoogleOAuthSettings settings);
};
