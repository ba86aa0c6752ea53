#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// The short form of a category that article replies carry in their "categories" list. Immutable, built with
// designated initializers; reading never fails.
struct ArticleCategorySlimModel {
    // 0 when absent or not a number.
    qint64 id = 0;
    QString name {};
    std::optional<QString> slug {};
    std::optional<QString> icon {};
    std::optional<QString> color {};

    static ArticleCategorySlimModel fromJson(const ordered_json &object);
    // "id" and "name" always; "slug", "icon" and "color" when present.
    ordered_json toJson() const;

    bool operator==(const ArticleCategorySlimModel &) const = default;
};
