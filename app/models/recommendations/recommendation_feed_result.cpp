/*
 * Filters on both content kind and family signal, so an article without any category or article
 * type is left out.
 */
#include "app/models/recommendations/recommendation_feed_result.h"

QList<ArticleModel> RecommendationFeedResult::articleItemsAsModels() const
{
    QList<ArticleModel> articles;
    for (const RecommendationFeedItem &item : items) {
        if (item.contentType == u"article" && item.hasArticleFamilySignals())
            articles << item.toArticleModel();
    }
    return articles;
}
