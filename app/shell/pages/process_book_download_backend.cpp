/*
 * Carries out the download page's requests by handing each to the borrowed book and user services
 * or to the process-wide repository and snapshot service. A request that returns a task starts the
 * service's task, holds it in a local and waits for it, so a failure thrown by the service reaches
 * whoever waits for the page's request. The cover is different: it is started without a wait, and
 * its ordinary exceptions end in this code.
 */
#include "app/shell/pages/process_book_download_backend.h"

#include "app/services/account/user_service.h"
#include "app/services/books/book_repository.h"
#include "app/services/books/book_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/shell/app_services.h"
#include "app/storage/storage_paths.h"

namespace {

// Takes the book by value, so the coroutine holds its own copy after the caller has returned. The
// repository's yes or no is dropped.
QCoro::Task<> cacheCover(BookModel book)
{
    try {
        QCoro::Task<bool> caching = BookRepository::instance().cacheCoverForBook(std::move(book));
        co_await std::move(caching);
    } catch (const std::exception &) {
        // The cover shows from its addresses meanwhile.
    }
}

} // namespace

ProcessBookDownloadBackend::ProcessBookDownloadBackend(AppServices &services)
    : m_books(&services.books())
    , m_users(&services.users())
{
}

ProcessBookDownloadBackend::~ProcessBookDownloadBackend() = default;

QCoro::Task<> ProcessBookDownloadBackend::refreshSessionIfExpiringSoon(std::chrono::seconds threshold)
{
    QCoro::Task<bool> refreshing = m_users->refreshSessionIfExpiringSoon(threshold);
    co_await std::move(refreshing);
}

QCoro::Task<bool> ProcessBookDownloadBackend::checkBookDownloaded(QString bookId)
{
    // A shipped book tapped on the first start, before its content is in place: the placing is waited for, so that
    // the reader opens on it even with no server.
    QCoro::Task<> placing = OfflineSnapshotService::instance().awaitSeedPlacement(bookId);
    // m_books is read only after this wait, so the backend has to stay alive until the placing
    // ends.
    co_await std::move(placing);
    QCoro::Task<bool> checking = m_books->checkBookDownloaded(std::move(bookId));
    const bool present = co_await std::move(checking);
    co_return present;
}

QCoro::Task<double> ProcessBookDownloadBackend::getReadingProgress(QString bookId)
{
    QCoro::Task<double> reading = m_books->getReadingProgress(std::move(bookId));
    const double progress = co_await std::move(reading);
    co_return progress;
}

QCoro::Task<DownloadResult> ProcessBookDownloadBackend::downloadBookWithProgress(
    BookModel book, DownloadProgressCallback onProgress)
{
    // Copied out before book is moved from: the order in which arguments are initialised is not
    // fixed, so book.id passed beside std::move(book) could be read empty.
    const QString bookId = book.id;
    QCoro::Task<DownloadResult> downloading
        = m_books->downloadBookWithProgress(bookId, std::move(onProgress), std::move(book));
    const DownloadResult result = co_await std::move(downloading);
    co_return result;
}

QCoro::Task<std::optional<QString>> ProcessBookDownloadBackend::supportPath()
{
    QCoro::Task<std::optional<QString>> locating = getSupportPathOrNull();
    const std::optional<QString> path = co_await std::move(locating);
    co_return path;
}

QCoro::Task<> ProcessBookDownloadBackend::recordDownloaded(QString bookId, QString localFilePath)
{
    // The true marks the book as downloaded; the path goes in with it in the same call.
    QCoro::Task<> recording
        = BookRepository::instance().updateBookLocalState(std::move(bookId), true, std::move(localFilePath));
    co_await std::move(recording);
}

void ProcessBookDownloadBackend::cacheCoverInBackground(BookModel book)
{
    GlobalErrorHandler::startGuarded(cacheCover(std::move(book)));
}
