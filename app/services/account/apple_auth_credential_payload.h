#pragma once

#include <QString>
#include <optional>

// What the credential stage of the Apple flow hands to its back-end stage.
struct AppleAuthCredentialPayload {
    QString identityToken; // trimmed, never empty
    QString authorizationCode;
    std::optional<QString> userIdentifier = std::nullopt;
    std::optional<QString> email = std::nullopt;
    std::optional<QString> fullName = std::nullopt;
};
