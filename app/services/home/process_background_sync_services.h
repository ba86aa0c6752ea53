#pragma once

#include "app/services/home/background_sync_sources.h"

#include <memory>

class ProfileService;
class RecommendationService;
class SliderService;
class UserService;

// One sync run's own article, profile, recommendation and slider services.
class ProcessBackgroundSyncServices final : public BackgroundSyncServices {
public:
    // A null member: the application's article, recommendation and slider services, and a profile service over them.
    struct Parts {
        // Out of line: the services are only declared here.
        Parts();
        Parts(Parts &&) noexcept;
        ~Parts();

        // The user service the article service borrows; kept as long as the set.
        std::unique_ptr<UserService> articleUser;
        std::unique_ptr<ArticleService> articles;
        std::unique_ptr<ProfileService> profile;
        std::unique_ptr<RecommendationService> recommendations;
        std::unique_ptr<SliderService> sliders;
    };

    explicit ProcessBackgroundSyncServices(Parts parts = {});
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
    std::unique_ptr<UserService> m_articleUser;
    std::unique_ptr<ArticleService> m_ownedArticles;
    ArticleService *m_articles;
    std::unique_ptr<ProfileService> m_profile;
    std::unique_ptr<RecommendationService> m_ownedRecommendations;
    RecommendationService *m_recommendations;
    std::unique_ptr<SliderService> m_ownedSliders;
    SliderService *m_sliders;
};
