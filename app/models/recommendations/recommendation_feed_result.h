#pragma once

#include "app/models/recommendations/recommendation_feed_item.h"

#include <QList>
#include <QStringList>

// A recommendation feed: its items and the recommended ids of each content family, in item order.
struct RecommendationFeedResult {
    QList<RecommendationFeedItem> items {};
    QStringList recommendedArticleIds {};
    QStringList recommendedBookIds {};
    QStringList recommendedCourseIds {};
    QStringList recommendedMediaIds {};

    // The article items that carry a family signal, as article records, in order.
    QList<ArticleModel> articleItemsAsModels() const;

    bool operator==(const RecommendationFeedResult &) const = default;
};
