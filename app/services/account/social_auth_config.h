#pragma once

#include <QString>
#include <optional>

// The back end's switchboard of social sign-in, as "/api/Auth/social-config" answers it. Each field is named
// after the JSON key it comes from; a switch the answer leaves out takes its default.
struct SocialAuthConfig {
    bool googleEnabled = true;
    bool appleEnabled = true;
    bool whatsappEnabled = false;
    std::optional<QString> googleWebClientId = std::nullopt;
    std::optional<QString> appleWebClientId = std::nullopt;
    std::optional<QString> appleRedirectUri = std::nullopt;

    friend bool operator==(const SocialAuthConfig &, const SocialAuthConfig &) = default;
};
