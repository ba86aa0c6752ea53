/*
 * Holds one process-wide set of Google sign-in addresses and the client secret: the first read
 * fills it from the environment unless an install came before, and a later install overwrites it
 * in place.
 */
#include "app/config/google_oauth_settings.h"

#include <optional>

namespace {

std::optional<GoogleOAuthSettings> &installedGoogleOAuthSettings()
{
    static std::optional<GoogleOAuthSettings> settings;
    return settings;
}

} // namespace

const GoogleOAuthSettings &GoogleOAuthSettings::current()
{
    std::optional<GoogleOAuthSettings> &settings = installedGoogleOAuthSettings();
    if (!settings) {
        GoogleOAuthSettings fromEnvironment;
        const QString authorization = qEnvironmentVariable("ZELMORA_GOOGLE_AUTHORIZATION_URL").trimmed();
        const QString token = qEnvironmentVariable("ZELMORA_GOOGLE_TOKEN_URL").trimmed();
        // A blank variable counts as unset, so the default endpoint stays; the secret has no
        // default and is then empty.
        if (!authorization.isEmpty())
            fromEnvironment.authorizationEndpoint = authorization;
        if (!token.isEmpty())
            fromEnvironment.tokenEndpoint = token;
        fromEnvironment.clientSecret = qEnvironmentVariable("ZELMORA_GOOGLE_CLIENT_SECRET").trimmed();
        settings = std::move(fromEnvironment);
    }
    return *settings;
}

void GoogleOAuthSettings::install(GoogleOAuthSettings settings)
{
    installedGoogleOAuthSettings() = std::move(settings);
}
