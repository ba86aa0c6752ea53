/*
 * Draws the line between the sync's order of steps and the work behind them, as two abstract
 * classes. BackgroundSyncServices is made afresh for each run and covers what is fetched for it,
 * while BackgroundSyncCatalogue is passed in by reference and outlasts the runs. What is fetched
 * from the first flows into the snapshot and thumbnail calls of the second.
 */
#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/models/home/banner_item.h"
#include "app/models/offline_snapshots/bookshelf_snapshot_update.h"
#include "app/models/offline_snapshots/home_snapshot_update.h"
#include "app/models/recommendations/recommendation_feed_result.h"
#include "app/services/articles/article_service.h"
#include "app/services/books/refresh_result.h"

#include <QList>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

// The services one background sync makes for itself and disposes of at its end: an article, a profile, a
// recommendation and a slider service.
class BackgroundSyncServices {
public:
    virtual ~BackgroundSyncServices() = default;

    virtual QCoro::Task<QList<ArticleModel>> fetchArticles(int take, ArticleListQuery query) = 0;
    virtual QCoro::Task<QList<ArticleModel>> fetchArticlesByType(QString type) = 0;
    // The forced clean-up of expired offline articles.
    virtual QCoro::Task<> cleanupExpiredOfflineArticles() = 0;
    virtual QCoro::Task<> prefetchNewArticlesInBackground(
        int detailLimit, QList<ArticleModel> seedArticles, int poolSize, ArticlePrefetchOptions options)
        = 0;
    // None is an accepted answer: the sync then goes on without recommendation ids and keeps the
    // stored ones.
    virtual QCoro::Task<std::optional<RecommendationFeedResult>> fetchFeed(int take) = 0;
    virtual QCoro::Task<std::optional<QList<BannerItem>>> fetchActiveSliders() = 0;
    virtual QCoro::Task<> fetchProfileOverview() = 0;
    // Called once when the steps have ended, whether they succeeded or threw. A load that passed
    // its time limit may still hold the object then.
    virtual void dispose() = 0;
};

// The shared catalogue, cover, thumbnail and snapshot stores the sync keeps fresh.
class BackgroundSyncCatalogue {
public:
    virtual ~BackgroundSyncCatalogue() = default;

    // The answer's online flag decides whether the sync saves a first, early pair of snapshots.
    virtual QCoro::Task<RefreshResult> refreshPreview(std::chrono::milliseconds timeout) = 0;
    virtual QCoro::Task<RefreshResult> refreshAll(std::chrono::milliseconds timeout) = 0;
    virtual QCoro::Task<QList<BookModel>> readBooks() = 0;
    virtual QCoro::Task<QList<BookCategory>> readCategories() = 0;
    virtual QCoro::Task<> warmCoverCache(QList<BookModel> books, int limit) = 0;
    virtual QCoro::Task<> cacheMissingCovers(QList<BookModel> books, int limit) = 0;
    virtual QCoro::Task<> cacheMissingThumbnails(QList<ArticleModel> articles, int limit) = 0;
    virtual QCoro::Task<> saveHomeSnapshot(HomeSnapshotUpdate update) = 0;
    virtual QCoro::Task<> saveBookshelfSnapshot(BookshelfSnapshotUpdate update) = 0;
};
