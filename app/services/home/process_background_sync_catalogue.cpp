/*
 * Passes each catalogue step of the background sync on to the service that does it, keeping no
 * state beyond four borrowed references. Where the result type already matches, the service's own
 * task is handed back without another coroutine around it. Where the service reports a number, a
 * small coroutine awaits it and drops the number. Nothing is caught here, so an exception reaches
 * whoever awaits the step.
 */
#include "app/services/home/process_background_sync_catalogue.h"

#include "app/services/articles/article_thumbnail_cache_service.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_repository.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"

ProcessBackgroundSyncCatalogue::ProcessBackgroundSyncCatalogue(BookRepository &repository, BookLocalDb &library,
    OfflineSnapshotService &snapshots, ArticleThumbnailCacheService &thumbnails)
    : m_repository(repository)
    , m_library(library)
    , m_snapshots(snapshots)
    , m_thumbnails(thumbnails)
{
}

QCoro::Task<RefreshResult> ProcessBackgroundSyncCatalogue::refreshPreview(std::chrono::milliseconds timeout)
{
    return m_repository.refreshPreview(timeout);
}

QCoro::Task<RefreshResult> ProcessBackgroundSyncCatalogue::refreshAll(std::chrono::milliseconds timeout)
{
    return m_repository.refreshAll(timeout);
}

QCoro::Task<QList<BookModel>> ProcessBackgroundSyncCatalogue::readBooks()
{
    return m_library.getBooks();
}

QCoro::Task<QList<BookCategory>> ProcessBackgroundSyncCatalogue::readCategories()
{
    return m_library.getCategories();
}

QCoro::Task<> ProcessBackgroundSyncCatalogue::warmCoverCache(QList<BookModel> books, int limit)
{
    // This task yields an int while the interface promises no value, so it cannot simply be
    // returned. The member is read before the first suspension; afterwards only the coroutine's
    // own task is used.
    QCoro::Task<int> warming = m_repository.warmCoverCache(std::move(books), limit);
    co_await std::move(warming);
}

QCoro::Task<> ProcessBackgroundSyncCatalogue::cacheMissingCovers(QList<BookModel> books, int limit)
{
    return m_repository.cacheMissingCovers(std::move(books), limit);
}

QCoro::Task<> ProcessBackgroundSyncCatalogue::cacheMissingThumbnails(QList<ArticleModel> articles, int limit)
{
    QCoro::Task<int> caching = m_thumbnails.cacheMissingThumbnails(std::move(articles), limit);
    // Awaiting keeps this step unfinished until the caching is done.
    co_await std::move(caching);
}

QCoro::Task<> ProcessBackgroundSyncCatalogue::saveHomeSnapshot(HomeSnapshotUpdate update)
{
    return m_snapshots.saveHomeSnapshot(std::move(update));
}

QCoro::Task<> ProcessBackgroundSyncCatalogue::saveBookshelfSnapshot(BookshelfSnapshotUpdate update)
{
    return m_snapshots.saveBookshelfSnapshot(std::move(update));
}
