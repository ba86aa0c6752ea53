/*
 * Reads a user record whose keys come in several spellings and writes it back under one fixed set.
 * Texts are read leniently, whereas a counter of the wrong kind makes the whole read throw. Roles
 * are gathered from every key that mentions them, then reduced to one entry per normalised name,
 * and hasRoleContaining() compares by the same normalisation. Avatar addresses pass the network
 * address sanitizer both on reading and when avatarUrl() is asked.
 */
#include "app/models/account/user_model.h"

#include "app/config/api_settings.h"
#include "app/config/installed_sanitizers.h"

namespace {

const ordered_json *firstPresent(const ordered_json &map, std::initializer_list<std::string_view> keys)
{
    return json::findAny(map, keys);
}

std::optional<QString> textAt(const ordered_json &map, std::initializer_list<std::string_view> keys)
{
    const ordered_json *value = firstPresent(map, keys);
    return value ? UserModel::textOf(*value) : std::nullopt;
}

qint64 counter(const ordered_json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return 0;
    // Absent and null count as 0, but "5" or 5.0 throws, and fromJson() lets the exception through
    // to its caller.
    if (!it->is_number_integer())
        throw UserModel::FormatError(std::string("user record: ") + key + " is not an integer");
    return it->is_number_unsigned() ? qint64(it->get<quint64>()) : it->get<qint64>();
}

ordered_json orNull(const std::optional<QString> &text)
{
    // A default-constructed ordered_json is null, so the key stays in the output without a value.
    return text ? ordered_json(*text) : ordered_json();
}

} // namespace

std::optional<QString> UserModel::textOf(const ordered_json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Lets a numeric id, for instance, still serve as text.
    return json::compactText(value);
}

void UserModel::collectRoles(const ordered_json &value, QStringList &out)
{
    if (value.is_null())
        return;
    // Arrays may nest: ["admin, editor", ["user"]] yields admin, editor and user.
    if (value.is_array()) {
        for (const ordered_json &element : value)
            collectRoles(element, out);
        return;
    }
    const QString text = textOf(value).value_or(QString()).trimmed();
    if (text.isEmpty())
        return;
    if (!text.contains(u',')) {
        out.append(text);
        return;
    }
    for (const QString &piece : text.split(u',')) {
        // Trimmed piece by piece, so "admin, ,editor" gives two roles and no blank one.
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
}

QString UserModel::normalizeRole(const QString &role)
{
    // " Super-Admin " becomes "super_admin". Inner spaces are removed, not replaced, so "Super
    // Admin" becomes "superadmin" and counts as a different role.
    QString normalized = role.trimmed().toLower().replace(u'-', u'_');
    normalized.removeIf([](QChar c) { return c.isSpace(); });
    return normalized;
}

std::optional<bool> UserModel::parseBool(const ordered_json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>();
    // Any number but zero is true, so 2 is as good as 1.
    if (value->is_number())
        return value->get<double>() != 0.0;
    const QString text = textOf(*value).value_or(QString()).trimmed().toLower();
    if (text == u"true" || text == u"1" || text == u"yes")
        return true;
    if (text == u"false" || text == u"0" || text == u"no")
        return false;
    // Unrecognised text stays unknown and is not taken as false.
    return std::nullopt;
}

QStringList UserModel::extractRoles(const ordered_json &map)
{
    QStringList collected;
    // The usual keys go first, which puts their roles at the front of the result.
    for (const char *key : {"roles", "role", "userRoles", "userroles"}) {
        const auto it = map.find(key);
        if (it != map.end())
            collectRoles(*it, collected);
    }
    // Catches other spellings such as "userRole". It meets the keys above a second time; the
    // repeats are dropped below.
    for (const auto &[key, value] : map.items()) {
        if (QString::fromStdString(key).toLower().contains(u"role"))
            collectRoles(value, collected);
    }
    QStringList roles;
    QSet<QString> seen;
    for (const QString &role : collected) {
        const QString normalized = normalizeRole(role);
        if (normalized.isEmpty() || seen.contains(normalized))
            continue;
        seen.insert(normalized);
        // The first spelling is kept as received: "Admin" followed by "admin" leaves only "Admin".
        roles.append(role);
    }
    return roles;
}

UserModel UserModel::fromJson(const ordered_json &map)
{
    UserModel user;
    // Anything but an object gives a default user and does not throw.
    if (!map.is_object())
        return user;
    user.id = textAt(map, {"id", "userId", "Id", "UserId"});
    user.username = textAt(map, {"username", "userName", "Username", "UserName"});
    user.email = textAt(map, {"email"});
    if (const std::optional<QString> avatar = textAt(map, {"avatar", "profileImageUrl", "profile_image_url"}))
        user.avatar = sanitizeNetworkUrl(*avatar, ApiSettings::current().primaryBaseUrl, RelativeUrl::PrependBase);
    user.phone = textAt(map, {"phone"});
    if (const std::optional<QString> created = textAt(map, {"createdAt"}))
        user.createdAt = json::parseIsoTime(*created);
    user.purchasedCoursesCount = counter(map, "purchasedCoursesCount");
    user.purchasedBooksCount = counter(map, "purchasedBooksCount");
    user.likedCount = counter(map, "likedCount");
    user.favoritedCount = counter(map, "favoritedCount");
    user.roles = extractRoles(map);
    user.useZazeScript = parseBool(firstPresent(map, {"useZazeScript", "zazeScript", "zaze_script"}));
    return user;
}

ordered_json UserModel::toJson() const
{
    ordered_json map = ordered_json::object();
    map["id"] = orNull(id);
    map["username"] = orNull(username);
    map["email"] = orNull(email);
    map["avatar"] = orNull(avatar);
    map["phone"] = orNull(phone);
    map["createdAt"] = createdAt ? ordered_json(json::formatIsoUtc(*createdAt)) : ordered_json();
    map["purchasedCoursesCount"] = purchasedCoursesCount;
    map["purchasedBooksCount"] = purchasedBooksCount;
    map["likedCount"] = likedCount;
    map["favoritedCount"] = favoritedCount;
    ordered_json list = ordered_json::array();
    for (const QString &role : roles)
        list.push_back(role);
    map["roles"] = std::move(list);
    // Unlike the fields above, an unknown choice is left out, not written as null; parseBool()
    // reads both as unknown.
    if (useZazeScript)
        map["useZazeScript"] = *useZazeScript;
    return map;
}

QString UserModel::avatarUrl() const
{
    if (!avatar)
        return {};
    // Resolved again with the base address current at the time of the call; an address the
    // sanitizer refuses gives an empty string, as does a missing avatar.
    return sanitizeNetworkUrl(*avatar, ApiSettings::current().primaryBaseUrl, RelativeUrl::PrependBase)
        .value_or(QString());
}

bool UserModel::hasRoleContaining(QStringView word) const
{
    for (const QString &role : roles) {
        // Only the role is normalised, so the word must already be lower case with underscores:
        // "admin" matches "Super-Admin", "Admin" matches nothing.
        if (normalizeRole(role).contains(word))
            return true;
    }
    return false;
}
