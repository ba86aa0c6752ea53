/*
 * Connects the special articles state to the application's shared services. Each source is a small
 * function that forwards to a service instance when called, so building the set loads nothing.
 * Fetching and prefetching go through coroutines that hold the article service pointer in their
 * own frame while they wait.
 */
#include "app/controllers/articles/special_articles_state.h"
#include "app/services/articles/article_service.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/recommendations/home_interest_service.h"

namespace {

// Holds the article service until a call that may outlive the screen ends.
QCoro::Task<QList<ArticleModel>> fetchKeeping(std::shared_ptr<ArticleService> service, int take, int skip, QString type)
{
    QCoro::Task<QList<ArticleModel>> fetching
        = service->fetchArticles(take, ArticleListQuery {.skip = skip, .includeContent = true, .type = type});
    // Awaiting here, instead of handing the inner task back, keeps this frame and its service
    // pointer alive until the fetch ends.
    co_return co_await std::move(fetching);
}

QCoro::Task<> prefetchKeeping(
    std::shared_ptr<ArticleService> service, int detailLimit, QList<ArticleModel> seed, int pool)
{
    QCoro::Task<int> prefetching = service->prefetchNewArticlesInBackground(detailLimit, std::move(seed), pool);
    // The count is dropped, because the prefetch source returns no value.
    co_await std::move(prefetching);
}

} // namespace

SpecialArticlesState::Sources SpecialArticlesState::Sources::process()
{
    // The application's article service, which outlives the screen.
    auto articles = std::shared_ptr<ArticleService>(std::shared_ptr<void>(), &ArticleService::instance());
    Sources sources;
    // The captured pointer has no owner behind it, so dropping its last copy does not delete the
    // service.
    sources.fetchArticles
        = [articles](int take, int skip, QString type) { return fetchKeeping(articles, take, skip, std::move(type)); };
    sources.readHomePreview = [] { return OfflineSnapshotService::instance().readHomePreview(); };
    sources.readHomeSnapshot = [] { return OfflineSnapshotService::instance().readHomeSnapshot(); };
    sources.ensureInterestLoaded = [] { return HomeInterestService::instance().ensureLoaded(); };
    sources.localRecommendedArticleIds = [](const QList<ArticleModel> &list) {
        return HomeInterestService::instance().localRecommendedArticleIds(list);
    };
    sources.prefetch = [articles](int detailLimit, QList<ArticleModel> seed, int pool) {
        return prefetchKeeping(articles, detailLimit, std::move(seed), pool);
    };
    // Nothing to close: the services used here belong to the application, not to the screen.
    sources.dispose = [] {};
    return sources;
}
