/*
 * Reads tokens, claims and user data out of loosely shaped sign-in replies, headers and JWTs.
 * Token searches walk a JSON reply or read one header, and what they find goes through
 * normalizeToken, so blanks and placeholder words are passed over. The claim readers start from
 * decodeJwtPayload and treat a token it cannot decode as one without claims.
 * extractUserDataFromResponse finds the user object in a reply, and userFromReplyMap turns such an
 * object into a UserModel.
 */
#include "app/services/account/auth_reply_reader.h"

#include "app/services/account/user_service_texts.h"
#include "app/utils/errors/user_error.h"

#include <QSet>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// The order is the priority within one object: a reply with both token and idToken yields token.
// userFromReplyMap also drops these fields from the user data.
const std::vector<std::string> kAccessTokenKeys
    = {"token", "accessToken", "access_token", "jwt", "jwtToken", "bearerToken", "idToken"};
const std::vector<std::string> kRefreshTokenKeys = {"refreshToken", "refresh_token", "refreshJwt", "refreshJWT"};
const char *const kContainerKeys[] = {"data", "result", "payload", "auth", "tokens", "session"};

const char *const kNameIdentifier2005 = "http://schemas.xmlsoap.org/ws/2005/05/identity/claims/nameidentifier";
const char *const kNameIdentifier2008 = "http://schemas.microsoft.com/ws/2008/06/identity/claims/nameidentifier";
const char *const kName2005 = "http://schemas.xmlsoap.org/ws/2005/05/identity/claims/name";
const char *const kName2008 = "http://schemas.microsoft.com/ws/2008/06/identity/claims/name";
const char *const kRole2008 = "http://schemas.microsoft.com/ws/2008/06/identity/claims/role";
const char *const kRole2005 = "http://schemas.xmlsoap.org/ws/2005/05/identity/claims/role";

// The latest instant a date can hold (100 000 000 days after 1970), in seconds.
constexpr qint64 kMaxEpochSeconds = 8'640'000'000'000;

std::string lowered(const std::string &key)
{
    return QString::fromStdString(key).toLower().toStdString();
}

// A claim that is present but blank does not end the search; the next name is tried.
std::optional<QString> firstClaim(const ordered_json &claims, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto it = claims.find(key);
        if (it == claims.end())
            continue;
        const QString text = UserModel::textOf(*it).value_or(QString()).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

std::optional<QString> headerToken(const HttpHeaders &headers, const QByteArray &name)
{
    const std::optional<QByteArray> value = headers.value(name);
    return value ? AuthReplyReader::normalizeToken(QString::fromUtf8(*value)) : std::nullopt;
}

} // namespace

UserModel AuthReplyReader::userFromReplyMap(ordered_json map)
{
    // A null counts as missing: {"id": null, "userId": 7} ends with id 7. A value already under
    // the main key stays, and contains is asked first because operator[] would insert a missing
    // key.
    const auto fill = [&map](const char *key, const char *alternative) {
        if ((!map.contains(key) || map[key].is_null()) && map.contains(alternative))
            map[key] = map[alternative];
    };
    fill("id", "userId");
    fill("username", "userName");
    // Tokens may lie beside the user fields in the same object; removing them here keeps them out
    // of what UserModel::fromJson receives.
    for (const std::vector<std::string> *keys : {&kAccessTokenKeys, &kRefreshTokenKeys}) {
        for (const std::string &key : *keys)
            map.erase(key);
    }
    map.erase("expiresIn");
    try {
        return UserModel::fromJson(map);
    } catch (const UserModel::FormatError &) {
        throw UserError(UserServiceTexts::unreadableUser);
    }
}

std::optional<QString> AuthReplyReader::normalizeToken(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    QString text = value->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The prefix is matched without regard to case and its seven characters, blank included, are
    // cut: "Bearer abc" gives "abc".
    if (text.toLower().startsWith(u"bearer "))
        text = text.mid(7).trimmed();
    // Compared after the prefix is gone, so "Bearer null" counts as no token too. The lower-case
    // copy serves the comparison only; the returned token keeps its case.
    const QString lower = text.toLower();
    if (text.isEmpty() || lower == u"null" || lower == u"undefined" || lower == u"none" || lower == u"n/a")
        return std::nullopt;
    return text;
}

std::optional<QString> AuthReplyReader::normalizeTokenValue(const ordered_json &value)
{
    return normalizeToken(UserModel::textOf(value));
}

std::optional<ordered_json> AuthReplyReader::decodeJwtPayload(const QString &token)
{
    const QStringList parts = token.split(u'.');
    if (parts.size() < 2)
        return std::nullopt;
    QByteArray encoded = parts[1].toUtf8();
    // JWT parts come without base64 padding; a part of 6 characters gets two "=" to reach 8.
    // Malformed base64 is rejected through the abort option below instead of being decoded in
    // part.
    while (encoded.size() % 4 != 0)
        encoded.append('=');
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    std::optional<ordered_json> claims
        = json::parse(std::string_view(decoded.decoded.constData(), decoded.decoded.size()));
    if (!claims || !claims->is_object())
        return std::nullopt;
    return claims;
}

// Gives true only for a readable expiry that has passed or falls within the skew; an undecodable
// token or a missing exp gives false. With the 30-second default, exp 1000 counts as expired from
// 970000 ms on, as 1000 * 1000 <= 970000 + 30000.
bool AuthReplyReader::isJwtExpired(const QString &token, qint64 nowUtcMs, std::chrono::seconds skew)
{
    const std::optional<ordered_json> claims = decodeJwtPayload(token);
    if (!claims)
        return false;
    const auto exp = claims->find("exp");
    if (exp == claims->end())
        return false;
    bool whole = false;
    const qint64 seconds = UserModel::textOf(*exp).value_or(QString()).toLongLong(&whole);
    // The range check also keeps the multiplication by 1000 below from overflowing.
    if (!whole || seconds > kMaxEpochSeconds || seconds < -kMaxEpochSeconds)
        return false; // the server decides
    return seconds * 1000 <= nowUtcMs + qint64(std::chrono::milliseconds(skew).count());
}

std::optional<UserModel> AuthReplyReader::buildUserFromToken(const QString &token)
{
    const std::optional<ordered_json> claims = decodeJwtPayload(token);
    if (!claims)
        return std::nullopt;
    UserModel user;
    user.id = firstClaim(*claims, {"userId", "sub", kNameIdentifier2005, kNameIdentifier2008});
    user.username = firstClaim(*claims, {"username", "unique_name", kName2005, kName2008});
    user.email = firstClaim(*claims, {"email"});
    user.roles = extractRolesFromToken(token);
    // One readable field is enough for a user, even roles alone; a token with none of the four
    // gives nothing.
    if (!user.id && !user.username && !user.email && user.roles.isEmpty())
        return std::nullopt;
    return user;
}

QStringList AuthReplyReader::extractRolesFromToken(const QString &token)
{
    if (token.trimmed().isEmpty())
        return {};
    const std::optional<ordered_json> claims = decodeJwtPayload(token.trimmed());
    if (!claims)
        return {};
    QStringList collected;
    for (const char *key : {"roles", "role", kRole2008, kRole2005}) {
        if (const auto it = claims->find(key); it != claims->end())
            UserModel::collectRoles(*it, collected);
    }
    QStringList roles;
    QSet<QString> seen;
    for (const QString &role : collected) {
        // Duplicates are found without regard to case or outer blanks, and the first spelling
        // stays: "Admin" followed by "admin" gives "Admin".
        const QString key = role.trimmed().toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        roles.append(role);
    }
    return roles;
}

// An object is searched in three passes: its own token keys, then its known containers, then its
// nested objects and lists in reply order. The start counts as depth 0, so levels 0 to 6 are read
// and deeper ones ignored; a list uses up a level as well.
std::optional<QString> AuthReplyReader::extractTokenRecursive(
    const ordered_json &value, const std::vector<std::string> &keys, int depth)
{
    if (value.is_null() || depth > kMaxTokenDepth)
        return std::nullopt;
    if (value.is_array()) {
        for (const ordered_json &element : value) {
            if (std::optional<QString> token = extractTokenRecursive(element, keys, depth + 1))
                return token;
        }
        return std::nullopt;
    }
    if (!value.is_object())
        return std::nullopt;
    // Keys compared without regard to case; of two keys that coincide, the later value wins.
    std::vector<std::pair<std::string, const ordered_json *>> entries;
    // Index into entries by lower-cased key: entries keeps the reply's order for the last pass,
    // while this map serves lookup. The stored pointers refer into value, so they are good only as
    // long as it is.
    std::map<std::string, size_t> positions;
    for (const auto &[key, member] : value.items()) {
        const std::string lower = lowered(key);
        if (const auto it = positions.find(lower); it != positions.end()) {
            entries[it->second].second = &member;
        } else {
            positions.emplace(lower, entries.size());
            entries.emplace_back(lower, &member);
        }
    }
    const auto lookup = [&](const std::string &key) -> const ordered_json * {
        const auto it = positions.find(key);
        return it == positions.end() ? nullptr : entries[it->second].second;
    };
    // The loop runs over keys, not members, so the order of keys decides and not the order in the
    // reply. An unusable value such as "null" lets the next key try.
    for (const std::string &key : keys) {
        const ordered_json *member = lookup(lowered(key));
        // An object or list under a token key holds tokens of its own (searched below); its JSON text is none.
        if (member && !member->is_object() && !member->is_array()) {
            if (std::optional<QString> token = normalizeTokenValue(*member))
                return token;
        }
    }
    for (const char *container : kContainerKeys) {
        if (const ordered_json *member = lookup(container)) {
            if (std::optional<QString> token = extractTokenRecursive(*member, keys, depth + 1))
                return token;
        }
    }
    for (const auto &[key, member] : entries) {
        if (!member->is_object() && !member->is_array())
            continue;
        if (std::optional<QString> token = extractTokenRecursive(*member, keys, depth + 1))
            return token;
    }
    return std::nullopt;
}

std::optional<QString> AuthReplyReader::extractTokenFromResponse(const ordered_json &body)
{
    return extractTokenRecursive(body, kAccessTokenKeys);
}

std::optional<QString> AuthReplyReader::extractRefreshTokenFromResponse(const ordered_json &body)
{
    return extractTokenRecursive(body, kRefreshTokenKeys);
}

std::optional<QString> AuthReplyReader::extractBearerFromHeaders(const HttpHeaders &headers)
{
    return headerToken(headers, "authorization");
}

std::optional<QString> AuthReplyReader::extractRefreshTokenFromHeaders(const HttpHeaders &headers)
{
    return headerToken(headers, "x-refresh-token");
}

bool AuthReplyReader::looksLikeUserMap(const ordered_json &map)
{
    if (!map.is_object())
        return false;
    // Only the presence of a key counts, in this exact spelling; a null value passes as well.
    for (const char *key : {"id", "userId", "username", "userName", "email"}) {
        if (map.contains(key))
            return true;
    }
    return false;
}

// The most specific place wins: user in the body, then for each container its user or the
// container itself, and the body last. {"id": 1, "data": {"user": {"id": 2}}} gives the user with
// id 2, not the outer object.
std::optional<ordered_json> AuthReplyReader::extractUserDataFromResponse(const ordered_json &body)
{
    if (!body.is_object())
        return std::nullopt;
    if (const auto user = body.find("user"); user != body.end() && user->is_object())
        return *user;
    for (const char *container : {"data", "result", "payload"}) {
        const auto it = body.find(container);
        if (it == body.end() || !it->is_object())
            continue;
        if (const auto user = it->find("user"); user != it->end() && user->is_object())
            return *user;
        if (looksLikeUserMap(*it))
            return *it;
    }
    if (looksLikeUserMap(body))
        return body;
    return std::nullopt;
}
