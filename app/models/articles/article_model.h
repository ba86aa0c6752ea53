#pragma once

#include "app/models/articles/article_category_slim_model.h"
#include "app/utils/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The one record of an article. fromJson reads every back-end and cache form (camelCase, PascalCase and
// snake_case keys, synonyms, nested objects, pictures found only inside the content); toJson writes the one form
// that the offline cache and the home snapshot store. Immutable, built with designated initializers; nothing is
// derived at construction, every getter recomputes from the fields.
struct ArticleModel {
    static inline const QString kGeneralFamily = QStringLiteral("general");
    static inline const QString kStoryFamily = QStringLiteral("story");
    static inline const QString kCurrentAffairsFamily = QStringLiteral("current_affairs");

    // Trimmed; may be empty.
    QString id {};
    // As received, not trimmed.
    QString title {};
    std::optional<QString> summary {};
    // Normalised media paths of the small and the large picture.
    std::optional<QString> thumbnailUrl {};
    std::optional<QString> coverImageUrl {};
    std::optional<QString> author {};
    // As a rule a segments document as JSON text, else any text or HTML.
    std::optional<QString> contentJson {};
    // Plain text, or the JSON text of a list or object.
    std::optional<QString> tags {};
    std::optional<QString> contentTags {};
    std::optional<QString> categoryId {};
    std::optional<QString> categoryName {};
    std::optional<QString> articleType {};
    bool isFeatured = false;
    bool isSpecial = false;
    bool isActive = true;
    qint64 viewCount = 0;
    // The three times as received, not parsed.
    std::optional<QString> publishedAt {};
    std::optional<QString> createdAt {};
    std::optional<QString> updatedAt {};
    QList<ArticleCategorySlimModel> categories {};

    // Never fails on missing, null or oddly typed members; throws ArticleFormatError when "categories" (or
    // "Categories") holds something other than a list.
    static ArticleModel fromJson(const ordered_json &object);
    // Every field in declaration order, absent ones as null; "categories" last and only when not empty.
    ordered_json toJson() const;

    bool hasContent() const;
    // The sanitised title, "Мақала" when that is empty.
    QString displayTitle() const;
    // The sanitised summary; none when it is absent, blank or empty after sanitising.
    std::optional<QString> displaySummary() const;
    // Canonical tag tokens, each once, in order of first appearance.
    QStringList normalizedCategories() const;
    QStringList normalizedTags() const;
    // The type's tokens without the generic ones (article, post, content, news).
    QStringList normalizedTypes() const;

    // The family: "general", "story" or "current_affairs", inferred from categories, type and tags.
    QString articleFamily() const;
    // A free text naming a family (English or Kazakh, any case and spacing) as a family key.
    static QString normalizeArticleFamilyKey(const QString &text);
    bool belongsToArticleFamily(const QString &family) const;
    bool isStoryArticle() const;
    bool isGeneralArticle() const;
    bool isSameArticleFamily(const ArticleModel &other) const;
    // Marked special or featured, or tagged with one of the special words.
    bool isSpecialArticle() const;
    // The type tokens, then the category tokens, then the tag tokens, each once.
    QStringList articleFamilyTokens() const;
    QStringList articleCategoryFamilyTokens() const;
    // The type's tokens, generic words included.
    QStringList articleTypeFamilyTokens() const;

    // Two records of one article as one: the better record (a later explicit update, content, pictures, richness,
    // date, in that order) with its gaps filled from the other. Records of different articles are not combined:
    // the better one comes back unchanged, and a record without an identifier gives way to the other.
    static ArticleModel mergeDuplicates(const ArticleModel &a, const ArticleModel &b);
    // Picture addresses in the order image views try them: each stored path as given, on the primary base, and
    // in its upload forms; each address once.
    QStringList getThumbnailUrlCandidates() const;
    QStringList getCoverUrlCandidates() const;
    // The pictures an article may have among the shipped assets (".jpg", ".jpeg", ".png", ".webp").
    QStringList bundledImageCandidates() const;
    // The first candidate of the stored pictures, else of the content's first image; empty when there is none.
    QString getValidThumbnailUrl() const;

    bool operator==(const ArticleModel &) const = default;
};
