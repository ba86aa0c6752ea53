#pragma once

#include "app/models/authors/author_material_kind.h"
#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// An article or story on an author's profile: by the author, or about the author.
struct AuthorArticleItem {
    static inline const QString kGeneralType = QStringLiteral("general");
    static inline const QString kArticleLabel = QStringLiteral("Мақала");

    QString id {};
    QString title {};
    std::optional<QString> summary {};
    std::optional<QString> author {};
    std::optional<QString> thumbnailUrl {};
    QString articleType = kGeneralType;
    QString articleTypeLabel = kArticleLabel;
    qint64 viewCount = 0;

    // The type, in any letter case, is "story".
    bool isStory() const;
    AuthorMaterialKind materialKind() const;

    // Keys in camelCase, else PascalCase.
    static AuthorArticleItem fromJson(const ordered_json &object);

    bool operator==(const AuthorArticleItem &) const = default;
};
