/*
 * Runs the sync's article, profile, recommendation and slider steps on services that either belong
 * to this set or are the application's shared ones. The constructor makes that choice once per
 * service, and each step then goes through a plain pointer without asking which it got. Only
 * dispose has to tell them apart, since it closes what the set owns and leaves shared instances
 * running.
 */
#include "app/services/home/process_background_sync_services.h"

#include "app/services/account/profile_service.h"
#include "app/services/account/user_service.h"
#include "app/services/articles/article_service.h"
#include "app/services/books/book_service.h"
#include "app/services/courses/course_service.h"
#include "app/services/home/slider_service.h"
#include "app/services/recommendations/recommendation_service.h"

// Defaulted here, where the service headers are included: a unique_ptr needs the complete type to
// destroy what it holds.
ProcessBackgroundSyncServices::Parts::Parts() = default;
ProcessBackgroundSyncServices::Parts::Parts(Parts &&) noexcept = default;
ProcessBackgroundSyncServices::Parts::~Parts() = default;

// Each raw pointer is set from the owning member, not from parts, which has been moved from by
// then. This relies on the owning member being declared before its pointer. The profile service
// has no shared fallback: a new one is made when none is given.
ProcessBackgroundSyncServices::ProcessBackgroundSyncServices(Parts parts)
    : m_articleUser(std::move(parts.articleUser))
    , m_ownedArticles(std::move(parts.articles))
    , m_articles(m_ownedArticles ? m_ownedArticles.get() : &ArticleService::instance())
    , m_profile(parts.profile ? std::move(parts.profile) : std::make_unique<ProfileService>())
    , m_ownedRecommendations(std::move(parts.recommendations))
    , m_recommendations(m_ownedRecommendations ? m_ownedRecommendations.get() : &RecommendationService::instance())
    , m_ownedSliders(std::move(parts.sliders))
    , m_sliders(m_ownedSliders ? m_ownedSliders.get() : &SliderService::instance())
{
}

ProcessBackgroundSyncServices::~ProcessBackgroundSyncServices() = default;

QCoro::Task<QList<ArticleModel>> ProcessBackgroundSyncServices::fetchArticles(int take, ArticleListQuery query)
{
    return m_articles->fetchArticles(take, std::move(query));
}

QCoro::Task<QList<ArticleModel>> ProcessBackgroundSyncServices::fetchArticlesByType(QString type)
{
    return m_articles->fetchArticlesByType(std::move(type));
}

QCoro::Task<> ProcessBackgroundSyncServices::cleanupExpiredOfflineArticles()
{
    // The returned number is not needed by the sync; it is awaited only so that the step ends when
    // the cleanup does.
    QCoro::Task<int> cleaning = m_articles->cleanupExpiredOfflineArticles(ArticleCacheCleanup::Forced);
    co_await std::move(cleaning);
}

QCoro::Task<> ProcessBackgroundSyncServices::prefetchNewArticlesInBackground(
    int detailLimit, QList<ArticleModel> seedArticles, int poolSize, ArticlePrefetchOptions options)
{
    QCoro::Task<int> prefetching = m_articles->prefetchNewArticlesInBackground(
        detailLimit, std::move(seedArticles), poolSize, std::move(options));
    co_await std::move(prefetching);
}

QCoro::Task<std::optional<RecommendationFeedResult>> ProcessBackgroundSyncServices::fetchFeed(int take)
{
    return m_recommendations->fetchFeed(take);
}

QCoro::Task<std::optional<QList<BannerItem>>> ProcessBackgroundSyncServices::fetchActiveSliders()
{
    return m_sliders->fetchActiveSliders();
}

QCoro::Task<> ProcessBackgroundSyncServices::fetchProfileOverview()
{
    // The fetched overview is discarded; the caller learns only that the fetch has finished.
    QCoro::Task<ProfileOverview> fetching = m_profile->fetchOverview();
    co_await std::move(fetching);
}

void ProcessBackgroundSyncServices::dispose()
{
    // A null owner means the shared instance is in use, which other parts of the application still
    // need open.
    if (m_ownedArticles)
        m_ownedArticles->dispose();
    m_profile->dispose();
    if (m_ownedSliders)
        m_ownedSliders->dispose();
    // Closed last, because the article service borrows it.
    if (m_articleUser)
        m_articleUser->dispose();
    // The recommendation service has nothing to close before it is destroyed with the set.
}
