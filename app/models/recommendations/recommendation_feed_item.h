#pragma once

#include "app/models/articles/article_category_slim_model.h"
#include "app/models/articles/article_model.h"
#include "app/utils/json/json.h"

#include <QList>
#include <QString>
#include <optional>

// One entry of a recommendation feed, read leniently: each field from its camelCase key, else its PascalCase key,
// texts in the value's text form (a numeric id 42 reads "42") and not trimmed. The content type is normalised to
// one of the seven content kinds ("songs" reads "song"), or "" for anything else.
struct RecommendationFeedItem {
    QString contentType {};
    QString contentId {};
    QString title {};
    std::optional<QString> summary {};
    std::optional<QString> imageUrl {};
    std::optional<QString> author {};
    std::optional<QString> categoryId {};
    std::optional<QString> categoryName {};
    std::optional<QString> articleType {};
    QList<ArticleCategorySlimModel> categories {};
    std::optional<QString> language {};
    std::optional<QString> difficulty {};
    std::optional<QString> intent {};
    std::optional<QString> format {};
    std::optional<qint64> readingTimeMin {};

    // Throws RecommendationFormatError when "categories" is present and not a list.
    static RecommendationFeedItem fromJson(const ordered_json &object);
    // The fifteen fields in order, missing ones as null.
    ordered_json toJson() const;
    // The trimmed, lower-cased content kind, or "" when it is none of the seven.
    static QString normalizeContentType(const QString &text);

    bool isMedia() const;
    bool hasArticleFamilySignals() const;
    // The article record an article item stands for: both pictures from the image, active, not featured.
    ArticleModel toArticleModel() const;

    bool operator==(const RecommendationFeedItem &) const = default;
};
