#pragma once

#include "app/services/home/background_sync_sources.h"

#include <memory>

class ProfileService;
class RecommendationService;
class SliderService;

// One sync run's own article, profile, recommendation and slider services over the process's stores.
class ProcessBackgroundSyncServices final : public BackgroundSyncServices {
public:
    ProcessBackgroundSyncServices();
    ~ProcessBackgroundSyncServices() override;

    QCoro::Task<QList<ArticleModel>> fetchArticles(int take, ArticleListQuery query) override;
    QCoro::Task<QList<ArticleModel>> fetchArticlesByType(QString type) override;
    QCoro::Task<> cleanupExpiredOfflineArticles() override;
    QCoro::Task<> prefetchNewArticlesInBackground(
        int detailLimit, QList<ArticleModel> seedArticles, int poolSize, ArticlePrefetchOptions options) override;
    QCoro::Task<std::optional<RecommendationFeedResult>> fetchFeed(int take) override;
    QCoro::Task<std::optional<QList<BannerItem>>> fetchActiveSliders() override;
    QCoro::Task<> fetchProfileOverview() override;
    void dispose() override;

private:
    std::unique_ptr<ArticleService> m_articles;
    std::unique_ptr<ProfileService> m_profile;
    std::unique_ptr<RecommendationService> m_recommendations;
    std::unique_ptr<SliderService> m_sliders;
};
