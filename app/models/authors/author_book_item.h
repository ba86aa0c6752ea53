#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// A book on an author's profile: one of the author's own, or one about the author.
struct AuthorBookItem {
    QString id {};
    QString title {};
    QString author {};
    std::optional<QString> description {};
    std::optional<QString> categoryId {};
    std::optional<QString> thumbnailUrl {};
    std::optional<QString> coverUrl {};

    // Keys in camelCase, else PascalCase; the texts are kept untrimmed, the optional ones trimmed.
    static AuthorBookItem fromJson(const ordered_json &object);

    bool operator==(const AuthorBookItem &) const = default;
};
