/*
 * Binds the bookshelf's abstract backend to the services of the running program. Requests come
 * back as tasks to wait for, as streams to watch, or as plain values; those declared void that
 * start work give the caller no sign of its end or outcome. The borrowed services have to outlive
 * the backend, while the region service lives and dies with it.
 */
#pragma once

#include "app/controllers/bookshelf/bookshelf_backend.h"

#include <memory>

class AppServices;
class BookService;
class Clock;
class ErrorReportingService;
class NetworkRegionService;

// The bookshelf's services in the running program: its own region service, closed with it, and the owner's book and
// error-reporting services, repository, snapshots, recommendations, journey, image cache and Downloads saver.
class ProcessBookshelfBackend final : public BookshelfBackend {
public:
    // The clock lives as long as the process; the bookshelf's picture jobs keep running on it after it closes.
    ProcessBookshelfBackend(AppServices &services, Clock &clock);
    // Declared here and defined in the source file, since NetworkRegionService is only
    // forward-declared at this point and the unique_ptr could not delete it.
    ~ProcessBookshelfBackend() override;

    QCoro::Task<> ensureInterestsLoaded() override;
    QStringList localRecommendedBookIds(const QList<BookModel> &books, const QList<BookCategory> &categories) override;
    // An empty list also stands for a feed that could not be had.
    QCoro::Task<QStringList> fetchRecommendedBookIds(int limit) override;
    QCoro::Task<BookshelfSnapshotData> readBookshelfSnapshot() override;
    // Does not report back; readBookshelfSnapshot is the way to see what was kept.
    void saveBookshelfSnapshot(QList<BookModel> books, QStringList recommendedBookIds) override;
    std::shared_ptr<BookStream> watchBooks() override;
    std::shared_ptr<CategoryStream> watchCategories() override;
    std::shared_ptr<JobStream> watchJobs() override;
    QCoro::Task<> markStalledJobs() override;
    QCoro::Task<> markJobStatus(QString jobId, QString status) override;
    QCoro::Task<RefreshResult> refreshPreview(std::chrono::milliseconds timeout) override;
    QCoro::Task<RefreshResult> refreshAll(std::chrono::milliseconds timeout) override;
    void cacheMissingCovers(QList<BookModel> books, int limit) override;
    QCoro::Task<int> warmCoverCache(QList<BookModel> books, int limit) override;
    QCoro::Task<> resetOfflineStorage() override;
    QCoro::Task<> clearContentCache() override;
    QCoro::Task<bool> reportError(QString message, QString errorType, ErrorReportOptions options) override;
    QCoro::Task<bool> isChinaIp() override;
    QString baseUrl() const override;
    QString readBaseUrl() const override;
    QCoro::Task<std::optional<QString>> supportPath() override;
    QCoro::Task<> downloadBook(QString bookId, FractionCallback onProgress) override;
    QCoro::Task<bool> isBookNoContent(QString bookId) override;
    QCoro::Task<> updateBookLocalState(QString bookId, bool isDownloaded, QString localFilePath) override;
    QCoro::Task<> deleteBookFolder(QString bookId) override;
    void toggleContentSave(QString bookId, bool enabled) override;
    void trackBookOpen(BookModel book) override;
    // Empty when no positive count is stored; otherwise from 1 to 1,000,000.
    QCoro::Task<std::optional<int>> storedPageCount(QString bookId) override;
    std::shared_ptr<ImageDownloader> makeImageDownloader(QString bookId, QString bookDir) override;
    // The hooks are moved into the job and may be called after the bookshelf has closed, so what
    // they capture has to allow for that.
    QCoro::Task<> downloadImagesAfterContent(
        BookModel book, QString bookDir, bool bulk, BookImageJob::Hooks hooks) override;
    QCoro::Task<> retryBookImages(BookModel book, QString bookDir, BookImageJob::Hooks hooks) override;
    QCoro::Task<std::optional<ImageCacheStats>> imageCacheStats() override;
    QCoro::Task<> clearImageCache() override;
    QCoro::Task<bool> ensureGalleryPermission() override;
    QCoro::Task<bool> savePng(QByteArray bytes, QString baseName) override;
    std::optional<QString> lastSaveError() const override;
    QString saveSuccessMessage(const QString &message) const override;

private:
    // A reference handed on to each picture job, which can outlast this object; the clock must
    // therefore not be owned by the bookshelf.
    Clock &m_clock;
    BookService *m_books; // the application's
    // The one service owned here; the shared ones are reached by pointer or through their own
    // accessors.
    std::unique_ptr<NetworkRegionService> m_region;
    ErrorReportingService *m_reports; // the application's
};
