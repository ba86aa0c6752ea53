#include "app/services/books/managed_book_content_downloader.h"

#include "app/services/downloads/download_manager.h"

ManagedBookContentDownloader::ManagedBookContentDownloader(DownloadManager &manager)
    : m_manager(manager)
{
}

ManagedBookContentDownloader &ManagedBookContentDownloader::process()
{
    static ManagedBookContentDownloader downloader(DownloadManager::instance());
    return downloader;
}

QCoro::Task<DownloadResult> ManagedBookContentDownloader::downloadBookSegments(
    QString bookId, DownloadProgressCallback onProgress, std::optional<BookModel> record)
{
    return m_manager.downloadBookSegments(std::move(bookId), std::move(onProgress), std::move(record));
}
