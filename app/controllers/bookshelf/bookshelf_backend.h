#pragma once

#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/models/books/transfer_job.h"
#include "app/models/offline_snapshots/bookshelf_snapshot_data.h"
#include "app/services/books/refresh_result.h"
#include "app/services/downloads/book_image_job.h"
#include "app/services/downloads/image_cache_manager.h"
#include "app/services/error_reporting/error_reporting_service.h"
#include "app/utils/async/single_subscription_stream.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ImageDownloader;

// What the bookshelf asks of the services: the catalogue's streams and refreshes, the snapshot, the
// recommendations, the device's book folders and downloads, error reports and the image cache. The process's
// services implement it (the screen's own book, region and reporting services, the shared rest); tests fake it.
class BookshelfBackend {
public:
    using BookStream = SingleSubscriptionStream<QList<BookModel>>;
    using CategoryStream = SingleSubscriptionStream<QList<BookCategory>>;
    using JobStream = SingleSubscriptionStream<QList<TransferJob>>;
    using FractionCallback = std::function<void(double)>;

    virtual ~BookshelfBackend() = default;

    // ---- catalogue and ranking ----
    virtual QCoro::Task<> ensureInterestsLoaded() = 0;
    virtual QStringList localRecommendedBookIds(const QList<BookModel> &books, const QList<BookCategory> &categories)
        = 0;
    // The feed's recommended book ids; empty when there is no feed.
    virtual QCoro::Task<QStringList> fetchRecommendedBookIds(int limit) = 0;
    virtual QCoro::Task<BookshelfSnapshotData> readBookshelfSnapshot() = 0;
    // Queued on the snapshot service's chain; returns at once.
    virtual void saveBookshelfSnapshot(QList<BookModel> books, QStringList recommendedBookIds) = 0;
    virtual std::shared_ptr<BookStream> watchBooks() = 0;
    virtual std::shared_ptr<CategoryStream> watchCategories() = 0;
    virtual std::shared_ptr<JobStream> watchJobs() = 0;
    virtual QCoro::Task<> markStalledJobs() = 0;
    virtual QCoro::Task<> markJobStatus(QString jobId, QString status) = 0;
    virtual QCoro::Task<RefreshResult> refreshPreview(std::chrono::milliseconds timeout) = 0;
    virtual QCoro::Task<RefreshResult> refreshAll(std::chrono::milliseconds timeout) = 0;
    // Queues at most `limit` covers for background fetching; returns at once.
    virtual void cacheMissingCovers(QList<BookModel> books, int limit) = 0;
    virtual QCoro::Task<int> warmCoverCache(QList<BookModel> books, int limit) = 0;

    // ---- repair, reports, region ----
    virtual QCoro::Task<> resetOfflineStorage() = 0;
    virtual QCoro::Task<> clearContentCache() = 0;
    virtual QCoro::Task<bool> reportError(QString message, QString errorType, ErrorReportOptions options) = 0;
    virtual QCoro::Task<bool> isChinaIp() = 0;
    virtual QString baseUrl() const = 0;
    virtual QString readBaseUrl() const = 0;

    // ---- books on the device ----
    virtual QCoro::Task<std::optional<QString>> supportPath() = 0;
    // Throws UserError with BookServiceTexts::noContent for a book without content.
    virtual QCoro::Task<> downloadBook(QString bookId, FractionCallback onProgress) = 0;
    virtual QCoro::Task<bool> isBookNoContent(QString bookId) = 0;
    virtual QCoro::Task<> updateBookLocalState(QString bookId, bool isDownloaded, QString localFilePath) = 0;
    // Removes the book's folder through the checked book-folder function; throws for an identifier that cannot
    // name a folder. A folder already gone is no failure.
    virtual QCoro::Task<> deleteBookFolder(QString bookId) = 0;
    // Marks or unmarks the book as saved in the reader's journey; returns at once.
    virtual void toggleContentSave(QString bookId, bool enabled) = 0;
    virtual void trackBookOpen(BookModel book) = 0;
    // The page count the reader stored for the book, if any.
    virtual QCoro::Task<std::optional<int>> storedPageCount(QString bookId) = 0;

    // ---- pictures ----
    virtual std::shared_ptr<ImageDownloader> makeImageDownloader(QString bookId, QString bookDir) = 0;
    // The picture job after a book's content arrived (awaited whole when bulk).
    virtual QCoro::Task<> downloadImagesAfterContent(
        BookModel book, QString bookDir, bool bulk, BookImageJob::Hooks hooks)
        = 0;
    // The picture job again for a retried transfer job; throws when it fails.
    virtual QCoro::Task<> retryBookImages(BookModel book, QString bookDir, BookImageJob::Hooks hooks) = 0;
    virtual QCoro::Task<std::optional<ImageCacheStats>> imageCacheStats() = 0;
    virtual QCoro::Task<> clearImageCache() = 0;

    // ---- export ----
    virtual QCoro::Task<bool> ensureGalleryPermission() = 0;
    virtual QCoro::Task<bool> savePng(QByteArray bytes, QString baseName) = 0;
    virtual std::optional<QString> lastSaveError() const = 0;
    virtual QString saveSuccessMessage(const QString &message) const = 0;
};
