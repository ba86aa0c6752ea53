/*
 * Fits four existing services to the interface the sync works against, so the sync itself need not
 * know them. Lists and updates are taken by value, so a step can own its input while suspended,
 * whatever the caller does with its own copy.
 */
#pragma once

#include "app/services/home/background_sync_sources.h"

// Declarations are enough here because the class holds only references.
class ArticleThumbnailCacheService;
class BookLocalDb;
class BookRepository;
class OfflineSnapshotService;

// The sync's catalogue steps on the process's book repository, library database, snapshots and thumbnail cache.
class ProcessBackgroundSyncCatalogue final : public BackgroundSyncCatalogue {
public:
    ProcessBackgroundSyncCatalogue(BookRepository &repository, BookLocalDb &library, OfflineSnapshotService &snapshots,
        ArticleThumbnailCacheService &thumbnails);

    QCoro::Task<RefreshResult> refreshPreview(std::chrono::milliseconds timeout) override;
    QCoro::Task<RefreshResult> refreshAll(std::chrono::milliseconds timeout) override;
    QCoro::Task<QList<BookModel>> readBooks() override;
    QCoro::Task<QList<BookCategory>> readCategories() override;
    QCoro::Task<> warmCoverCache(QList<BookModel> books, int limit) override;
    QCoro::Task<> cacheMissingCovers(QList<BookModel> books, int limit) override;
    QCoro::Task<> cacheMissingThumbnails(QList<ArticleModel> articles, int limit) override;
    QCoro::Task<> saveHomeSnapshot(HomeSnapshotUpdate update) override;
    QCoro::Task<> saveBookshelfSnapshot(BookshelfSnapshotUpdate update) override;

private:
    // Borrowed, so destroying this object leaves them alone. They must outlive it and the tasks it
    // has handed out.
    BookRepository &m_repository;
    BookLocalDb &m_library;
    OfflineSnapshotService &m_snapshots;
    ArticleThumbnailCacheService &m_thumbnails;
};
