#pragma once

#include "app/models/account/user_model.h"
#include "app/utils/json/json.h"
#include "app/utils/network/http_headers.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Readers of the account's tokens, claims and sign-in replies: no state, no requests.
class AuthReplyReader {
public:
    static constexpr std::chrono::seconds kDefaultSkew {30};
    static constexpr int kMaxTokenDepth = 6;

    // The token without a "Bearer " prefix; none for a blank text and the words null, undefined, none and n/a.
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
    // The reply's user map made readable: id and username from their other spellings, token fields dropped;
    // throws UserError when it is no user.
    static UserModel userFromReplyMap(ordered_json map);
};
