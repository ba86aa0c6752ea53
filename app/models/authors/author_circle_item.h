#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// One author circle: the name, the letters of its initials face, a portrait address and the works counted.
struct AuthorCircleItem {
    QString name;
    QString initials;
    std::optional<QString> avatarUrl {};
    qint64 bookCount = 0;
    qint64 articleCount = 0;

    // Keys in camelCase, else PascalCase; initials from the name when the server gives none. Other keys (slug,
    // accent colour, category) are ignored.
    static AuthorCircleItem fromJson(const ordered_json &object);

    bool operator==(const AuthorCircleItem &) const = default;
};
