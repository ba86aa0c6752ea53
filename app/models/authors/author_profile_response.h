#pragma once

#include "app/models/authors/author_article_item.h"
#include "app/models/authors/author_biography_section.h"
#include "app/models/authors/author_book_item.h"
#include "app/models/authors/author_circle_item.h"
#include "app/models/authors/author_web_material.h"
#include "app/utils/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One author's profile: biography, own works, works and links about the author and related authors.
struct AuthorProfileResponse {
    static inline const QString kDefaultSubtitle = QStringLiteral("Жазушы");

    QString name {};
    QStringList aliases {};
    QString initials {};
    std::optional<QString> avatarUrl {};
    QString subtitle = kDefaultSubtitle;
    std::optional<QString> birthDeathYears {};
    std::optional<QString> biographySummary {};
    QList<AuthorBiographySection> biographySections {};
    std::optional<QString> wikipediaUrl {};
    QList<AuthorBookItem> authoredBooks {};
    QList<AuthorArticleItem> authoredStories {};
    QList<AuthorBookItem> researchBooksAboutAuthor {};
    QList<AuthorArticleItem> articlesAboutAuthor {};
    QList<AuthorWebMaterial> webMaterials {};
    QList<AuthorCircleItem> relatedAuthors {};

    // The authored stories that are stories, in list order.
    QList<AuthorArticleItem> stories() const;
    // The authored books and the stories.
    qint64 totalWorksCount() const;
    // The authored items, then those about the author, without stories, the first of each id kept.
    QList<AuthorArticleItem> materials() const;
    // The outside links of a kind; biography links belong to none.
    QList<AuthorWebMaterial> webMaterialsOf(AuthorMaterialKind kind) const;
    QList<AuthorWebMaterial> biographyMaterials() const;

    // Keys in camelCase, else PascalCase; elements of the lists that are not objects are skipped.
    static AuthorProfileResponse fromJson(const ordered_json &object);

    bool operator==(const AuthorProfileResponse &) const = default;
};
