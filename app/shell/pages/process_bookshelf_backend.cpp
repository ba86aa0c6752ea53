/*
 * Serves the bookshelf by passing its requests on to process-wide services, to the borrowed book
 * and error-reporting services, and to a region service of its own. Where one call is enough, the
 * method returns the service's task as it is; where steps follow one another, an answer is reduced
 * or a local has to outlive a wait, the method is itself a coroutine. The methods that return
 * nothing and start work pass it to GlobalErrorHandler::startGuarded, so the shelf carries on
 * without waiting for it.
 */
#include "app/shell/pages/process_bookshelf_backend.h"

#include "app/config/api_config.h"
#include "app/services/books/book_repository.h"
#include "app/services/books/book_service.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/downloads/image_downloader.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/server_access/network_region_service.h"
#include "app/shell/app_services.h"
#include "app/storage/prefs_store.h"
#include "app/storage/storage_paths.h"

using namespace Qt::StringLiterals;

namespace {

// Catches nothing itself: a failure passes through to whatever runs the returned task, here the
// guarded start.
QCoro::Task<> runShelfStepQuietly(QCoro::Task<> task)
{
    co_await std::move(task);
}

// Turns a task with an answer into one without, the form the guarded start is given throughout
// this code. The answer is lost, but an exception still passes through.
QCoro::Task<> dropShelfAnswer(QCoro::Task<std::optional<bool>> task)
{
    co_await std::move(task);
}

} // namespace

ProcessBookshelfBackend::ProcessBookshelfBackend(AppServices &services, Clock &clock)
    : m_clock(clock)
    , m_books(&services.books())
    , m_region(std::make_unique<NetworkRegionService>())
    , m_reports(&services.errorReports())
{
}

// Defined here, where NetworkRegionService is a complete type, because destroying the unique_ptr
// needs its destructor.
ProcessBookshelfBackend::~ProcessBookshelfBackend() = default;

QCoro::Task<> ProcessBookshelfBackend::ensureInterestsLoaded()
{
    return HomeInterestService::instance().ensureLoaded();
}

QStringList ProcessBookshelfBackend::localRecommendedBookIds(
    const QList<BookModel> &books, const QList<BookCategory> &categories)
{
    return HomeInterestService::instance().localRecommendedBookIds(books, categories);
}

QCoro::Task<QStringList> ProcessBookshelfBackend::fetchRecommendedBookIds(int limit)
{
    QCoro::Task<std::optional<RecommendationFeedResult>> fetching = RecommendationService::instance().fetchFeed(limit);
    const std::optional<RecommendationFeedResult> feed = co_await std::move(fetching);
    // No feed and a feed without recommendations look the same to the caller: both give an empty
    // list.
    const QStringList ids = feed ? feed->recommendedBookIds : QStringList();
    co_return ids;
}

QCoro::Task<BookshelfSnapshotData> ProcessBookshelfBackend::readBookshelfSnapshot()
{
    return OfflineSnapshotService::instance().readBookshelfSnapshot();
}

// Both lists are taken by value and moved into the update, so the shelf may change its own lists
// while the save runs.
void ProcessBookshelfBackend::saveBookshelfSnapshot(QList<BookModel> books, QStringList recommendedBookIds)
{
    GlobalErrorHandler::startGuarded(OfflineSnapshotService::instance().saveBookshelfSnapshot(
        BookshelfSnapshotUpdate {.books = std::move(books), .recommendedBookIds = std::move(recommendedBookIds)}));
}

std::shared_ptr<BookshelfBackend::BookStream> ProcessBookshelfBackend::watchBooks()
{
    return BookRepository::instance().watchBooks();
}

std::shared_ptr<BookshelfBackend::CategoryStream> ProcessBookshelfBackend::watchCategories()
{
    return BookRepository::instance().watchCategories();
}

std::shared_ptr<BookshelfBackend::JobStream> ProcessBookshelfBackend::watchJobs()
{
    return BookRepository::instance().watchJobs();
}

QCoro::Task<> ProcessBookshelfBackend::markStalledJobs()
{
    return BookRepository::instance().markStalledJobs();
}

QCoro::Task<> ProcessBookshelfBackend::markJobStatus(QString jobId, QString status)
{
    return BookRepository::instance().markJobStatus(std::move(jobId), std::move(status), std::nullopt);
}

QCoro::Task<RefreshResult> ProcessBookshelfBackend::refreshPreview(std::chrono::milliseconds timeout)
{
    return BookRepository::instance().refreshPreview(timeout);
}

QCoro::Task<RefreshResult> ProcessBookshelfBackend::refreshAll(std::chrono::milliseconds timeout)
{
    return BookRepository::instance().refreshAll(timeout);
}

// Started and left to run, unlike warmCoverCache, which hands its task back so that the caller can
// wait for the count.
void ProcessBookshelfBackend::cacheMissingCovers(QList<BookModel> books, int limit)
{
    GlobalErrorHandler::startGuarded(BookRepository::instance().cacheMissingCovers(std::move(books), limit));
}

QCoro::Task<int> ProcessBookshelfBackend::warmCoverCache(QList<BookModel> books, int limit)
{
    return BookRepository::instance().warmCoverCache(std::move(books), limit);
}

QCoro::Task<> ProcessBookshelfBackend::resetOfflineStorage()
{
    return BookRepository::instance().resetOfflineStorage();
}

QCoro::Task<> ProcessBookshelfBackend::clearContentCache()
{
    QCoro::Task<PrefsStore> opening = PrefsStore::getInstance();
    // The store is a local of this coroutine, so it stays alive while the clearing started from it
    // is waited for.
    PrefsStore store = co_await std::move(opening);
    QCoro::Task<> clearing = store.clearContentCache();
    co_await std::move(clearing);
}

QCoro::Task<bool> ProcessBookshelfBackend::reportError(QString message, QString errorType, ErrorReportOptions options)
{
    return m_reports->reportError(std::move(message), std::move(errorType), std::move(options));
}

// The region service asked here is destroyed with the backend, unlike the borrowed services behind
// the other requests.
QCoro::Task<bool> ProcessBookshelfBackend::isChinaIp()
{
    return m_region->isChinaIp();
}

// Asked for anew at each call; no copy of the address is kept here.
QString ProcessBookshelfBackend::baseUrl() const
{
    return ApiConfig::instance().primaryBaseUrl();
}

QString ProcessBookshelfBackend::readBaseUrl() const
{
    return ApiConfig::instance().readBaseUrl();
}

QCoro::Task<std::optional<QString>> ProcessBookshelfBackend::supportPath()
{
    return getSupportPathOrNull();
}

QCoro::Task<> ProcessBookshelfBackend::downloadBook(QString bookId, FractionCallback onProgress)
{
    return m_books->downloadBook(std::move(bookId), std::move(onProgress));
}

QCoro::Task<bool> ProcessBookshelfBackend::isBookNoContent(QString bookId)
{
    return m_books->isBookNoContent(std::move(bookId));
}

QCoro::Task<> ProcessBookshelfBackend::updateBookLocalState(QString bookId, bool isDownloaded, QString localFilePath)
{
    return BookRepository::instance().updateBookLocalState(std::move(bookId), isDownloaded, std::move(localFilePath));
}

QCoro::Task<> ProcessBookshelfBackend::deleteBookFolder(QString bookId)
{
    // The book service's deletion checks the identifier, removes links rather than what they point to, and treats
    // a folder already gone as deleted.
    return m_books->deleteBook(std::move(bookId));
}

void ProcessBookshelfBackend::toggleContentSave(QString bookId, bool enabled)
{
    // The kind is fixed to "book", as the shelf saves nothing else through this call. The
    // journey's answer is dropped, so the shelf does not learn how the toggle ended.
    GlobalErrorHandler::startGuarded(
        dropShelfAnswer(AppServices::current().journey().toggleContentSave(std::move(bookId), u"book"_s, enabled)));
}

void ProcessBookshelfBackend::trackBookOpen(BookModel book)
{
    GlobalErrorHandler::startGuarded(
        runShelfStepQuietly(RecommendationService::instance().trackBookOpen(std::move(book), u"bookshelf_open"_s)));
}

// Reads the count stored under the book's own key: book "42" is looked up as "total_pages_42".
QCoro::Task<std::optional<int>> ProcessBookshelfBackend::storedPageCount(QString bookId)
{
    QCoro::Task<PrefsStore> opening = PrefsStore::getInstance();
    const PrefsStore store = co_await std::move(opening);
    const std::optional<qint64> pages = store.getInt(u"total_pages_"_s + bookId);
    // A missing, zero or negative count is reported as unknown, so a caller that gets a number can
    // divide by it.
    if (!pages || *pages <= 0)
        co_return std::nullopt;
    // The limit is applied while the value is still 64 bits wide, so the narrowing to int cannot
    // overflow: 320 stays 320, and 5,000,000,000 becomes 1,000,000.
    co_return int(std::min<qint64>(*pages, 1'000'000));
}

// Each call makes a separate downloader tied to one book and one folder, and the returned pointer
// shares its ownership with the caller.
std::shared_ptr<ImageDownloader> ProcessBookshelfBackend::makeImageDownloader(QString bookId, QString bookDir)
{
    return std::make_shared<ImageDownloader>(
        std::move(bookId), std::move(bookDir), ImageDownloader::Dependencies::process());
}

QCoro::Task<> ProcessBookshelfBackend::downloadImagesAfterContent(
    BookModel book, QString bookDir, bool bulk, BookImageJob::Hooks hooks)
{
    // The job is a local of this coroutine and has to live until its task ends, which is why the
    // task is waited for here instead of being returned. After the wait begins nothing is read
    // from the backend itself, so the job can go on when the bookshelf has closed.
    BookImageJob job(BookRepository::instance(), m_clock, std::move(hooks));
    QCoro::Task<> running = job.downloadImagesAfterContent(std::move(book), std::move(bookDir), bulk);
    co_await std::move(running);
}

QCoro::Task<> ProcessBookshelfBackend::retryBookImages(BookModel book, QString bookDir, BookImageJob::Hooks hooks)
{
    // Kept in the coroutine for the same reason as in downloadImagesAfterContent. The number the
    // job returns is dropped, so the hooks and a thrown failure are what the caller can learn
    // from.
    BookImageJob job(BookRepository::instance(), m_clock, std::move(hooks));
    QCoro::Task<int> running = job.downloadBookImages(std::move(book), std::move(bookDir), false);
    co_await std::move(running);
}

QCoro::Task<std::optional<ImageCacheStats>> ProcessBookshelfBackend::imageCacheStats()
{
    return AppServices::current().imageCache().getCacheStats();
}

QCoro::Task<> ProcessBookshelfBackend::clearImageCache()
{
    return AppServices::current().imageCache().clearAllCache();
}

QCoro::Task<bool> ProcessBookshelfBackend::ensureGalleryPermission()
{
    return GalleryExportService::instance().ensurePermission();
}

QCoro::Task<bool> ProcessBookshelfBackend::savePng(QByteArray bytes, QString baseName)
{
    return GalleryExportService::instance().savePngBytes(std::move(bytes), std::move(baseName));
}

// The error is held by the shared saver rather than by this backend, so it is asked for separately
// once savePng has answered.
std::optional<QString> ProcessBookshelfBackend::lastSaveError() const
{
    return GalleryExportService::instance().lastError();
}

QString ProcessBookshelfBackend::saveSuccessMessage(const QString &message) const
{
    return GalleryExportService::instance().saveSuccessMessage(message);
}
