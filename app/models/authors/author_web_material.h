#pragma once

#include "app/models/authors/author_material_kind.h"
#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// A link to a material about an author on an outside site (an encyclopedia page, a portal's search).
struct AuthorWebMaterial {
    static inline const QString kArticleType = QStringLiteral("article");
    static inline const QString kMaterialLabel = QStringLiteral("Әдеби материал");

    QString title {};
    QString url {};
    QString sourceName {};
    QString materialType = kArticleType;
    QString materialTypeLabel = kMaterialLabel;
    std::optional<QString> snippet {};

    // The type, in any letter case, is "biography": shown with the biography, in no kind.
    bool isBiography() const;
    AuthorMaterialKind materialKind() const;

    // Keys in camelCase, else PascalCase.
    static AuthorWebMaterial fromJson(const ordered_json &object);

    bool operator==(const AuthorWebMaterial &) const = default;
};
