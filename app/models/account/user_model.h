#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QStringList>
#include <optional>
#include <stdexcept>

// The signed-in user as the whole application sees it: identity, contact data, avatar, counters, roles and the
// script preference. Read from server replies, token claims and the stored copy alike; keys may come in camelCase,
// PascalCase and some in snake_case. The role tests only decide which screens are offered; the server checks
// every right on its own.
class UserModel {
public:
    // A record that cannot be read (a counter that is not a JSON integer).
    class FormatError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    std::optional<QString> id;
    std::optional<QString> username;
    std::optional<QString> email;
    std::optional<QString> avatar;
    std::optional<QString> phone;
    std::optional<QDateTime> createdAt;
    qint64 purchasedCoursesCount = 0;
    qint64 purchasedBooksCount = 0;
    qint64 likedCount = 0;
    qint64 favoritedCount = 0;
    QStringList roles;
    std::optional<bool> useZazeScript;

    // Throws FormatError when a counter holds anything but an integer or null; a non-object reads as empty.
    static UserModel fromJson(const ordered_json &map);
    ordered_json toJson() const;

    bool isLoggedIn() const { return id.has_value() && !id->isEmpty(); }
    bool isAdmin() const { return hasRoleContaining(u"admin"); }
    bool isEditor() const { return hasRoleContaining(u"editor"); }
    // The avatar cleaned again against the primary base; the empty text when there is none.
    QString avatarUrl() const;

    // The text form of any JSON value: strings as they stand, numbers and booleans as written; none for null.
    static std::optional<QString> textOf(const ordered_json &value);
    // Collects role texts from one value into out: lists flattened, texts trimmed and split at ",".
    static void collectRoles(const ordered_json &value, QStringList &out);

    friend bool operator==(const UserModel &, const UserModel &) = default;

private:
    bool hasRoleContaining(QStringView word) const;
    static QString normalizeRole(const QString &role);
    static std::optional<bool> parseBool(const ordered_json *value);
    static QStringList extractRoles(const ordered_json &map);
};
