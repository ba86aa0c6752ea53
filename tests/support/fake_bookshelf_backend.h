/*
 * Gives a test two groups of public fields around the shelf's calls: script fields to set
 * beforehand, and a log to read afterwards. The defaults describe a cooperative backend:
 * permission granted, saves succeeding, reports accepted and no failures, so a test sets just what
 * it wants to differ. Waits are measured on the clock given to the constructor, so a delayed call
 * finishes when the test moves that clock.
 */
#pragma once

#include "app/controllers/bookshelf/bookshelf_backend.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <deque>
#include <optional>

// A declaration is enough here, as the class holds no more than a reference to the clock.
class Clock;

// The bookshelf's services for tests: streams the test feeds, a scripted snapshot, refresh answers and download
// outcomes (each waiting on the fake clock where a delay is set), and a log of what the shelf asked for.
class FakeBookshelfBackend : public BookshelfBackend {
public:
    explicit FakeBookshelfBackend(Clock &clock);

    QCoro::Task<> ensureInterestsLoaded() override;
    QStringList localRecommendedBookIds(const QList<BookModel> &books, const QList<BookCategory> &categories) override;
    // The coroutine methods take their arguments by value: a reference could dangle once the call
    // is suspended and the caller has moved on.
    QCoro::Task<QStringList> fetchRecommendedBookIds(int limit) override;
    QCoro::Task<BookshelfSnapshotData> readBookshelfSnapshot() override;
    // Returns nothing to await, unlike the reads, so the shelf cannot wait for a save or learn its
    // outcome here.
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
    // The .test domain is reserved and does not resolve publicly, so an address built from it
    // cannot reach a real server.
    QString baseUrl() const override { return QStringLiteral("https://api.example.test"); }
    // Differs from baseUrl(), so a test can tell which of the two an address was built from.
    QString readBaseUrl() const override { return QStringLiteral("https://read.example.test"); }
    QCoro::Task<std::optional<QString>> supportPath() override;
    QCoro::Task<> downloadBook(QString bookId, FractionCallback onProgress) override;
    QCoro::Task<bool> isBookNoContent(QString bookId) override;
    QCoro::Task<> updateBookLocalState(QString bookId, bool isDownloaded, QString localFilePath) override;
    QCoro::Task<> deleteBookFolder(QString bookId) override;
    void toggleContentSave(QString bookId, bool enabled) override;
    void trackBookOpen(BookModel book) override;
    QCoro::Task<std::optional<int>> storedPageCount(QString bookId) override;
    std::shared_ptr<ImageDownloader> makeImageDownloader(QString bookId, QString bookDir) override;
    QCoro::Task<> downloadImagesAfterContent(
        BookModel book, QString bookDir, bool bulk, BookImageJob::Hooks hooks) override;
    QCoro::Task<> retryBookImages(BookModel book, QString bookDir, BookImageJob::Hooks hooks) override;
    QCoro::Task<std::optional<ImageCacheStats>> imageCacheStats() override;
    QCoro::Task<> clearImageCache() override;
    QCoro::Task<bool> ensureGalleryPermission() override;
    QCoro::Task<bool> savePng(QByteArray bytes, QString baseName) override;
    // Reads the script field at the moment of the call. It is independent of saveSucceeds, so a
    // test of a failed save that needs an error text sets both.
    std::optional<QString> lastSaveError() const override { return saveError; }
    QString saveSuccessMessage(const QString &message) const override;

    // ---- script ----
    BookshelfSnapshotData snapshot;
    std::chrono::milliseconds snapshotDelay {0};
    QStringList feedIds;
    QStringList localIds;
    // Answers in order; once used up, an online answer without error.
    std::deque<RefreshResult> previewAnswers;
    std::deque<RefreshResult> allAnswers;
    std::chrono::milliseconds refreshDelay {0};
    bool china = false;
    // Set to std::nullopt to play a platform without a support path.
    std::optional<QString> support = QStringLiteral("/support");
    // Book id to the failure its download throws (a UserError with this text).
    QHash<QString, QString> downloadFailures;
    // Unlike the snapshot and refresh delays this is not zero by default, so set it to 0 for
    // downloads that should not need the clock to move.
    std::chrono::milliseconds downloadDelay {1000};
    QStringList noContentIds;
    // Thrown by deleteBookFolder when set.
    std::optional<QString> deleteFailure;
    bool reportAccepted = true;
    std::optional<ImageCacheStats> stats;
    QHash<QString, int> pageCounts;
    bool permission = true;
    bool saveSucceeds = true;
    std::optional<QString> saveError;

    // ---- log ----
    std::shared_ptr<BookStream> books;
    // Shared ownership, with the type watchCategories() returns: a stream held here stays alive
    // even after the shelf drops its own pointer.
    std::shared_ptr<CategoryStream> categories;
    std::shared_ptr<JobStream> jobs;
    int snapshotSaves = 0;
    int previewCalls = 0;
    int allCalls = 0;
    int resets = 0;
    int contentCacheClears = 0;
    int imageCacheClears = 0;
    int stalledChecks = 0;
    // A list of pairs, not a hash, so several changes to one job can stay side by side in order.
    QList<QPair<QString, QString>> jobStatuses;
    QStringList downloads;
    QStringList deletedFolders;
    QList<QPair<QString, bool>> localStates;
    QList<QPair<QString, bool>> saves;
    QStringList imageJobs;
    QStringList opened;
    // Has no field for the errorType argument of reportError(), so a test cannot check that
    // through this log.
    struct Report {
        QString message;
        ErrorReportOptions options;
    };
    QList<Report> reports;
    QList<QByteArray> savedPngs;
    QStringList savedNames;

private:
    // Not owned: the clock must outlive this object and any call still waiting on it.
    Clock &m_clock;
};
