/*
 * Passes a book's segment download on to a DownloadManager with its arguments moved through, so
 * callers that hold a BookContentDownloader reach the manager without depending on it.
 */
#include "app/services/books/managed_book_content_downloader.h"

#include "app/services/downloads/download_manager.h"
#include "app/services/startup/service_registry.h"

// Only a reference is kept, so the manager must outlive this object.
ManagedBookContentDownloader::ManagedBookContentDownloader(DownloadManager &manager)
    : m_manager(manager)
{
}

ManagedBookContentDownloader &ManagedBookContentDownloader::process()
{
    return ServiceRegistry::current().get<ManagedBookContentDownloader>(
        [] { return std::make_shared<ManagedBookContentDownloader>(DownloadManager::instance()); });
}

QCoro::Task<DownloadResult> ManagedBookContentDownloader::downloadBookSegments(
    QString bookId, DownloadProgressCallback onProgress, std::optional<BookModel> record)
{
    return m_manager.downloadBookSegments(std::move(bookId), std::move(onProgress), std::move(record));
}
