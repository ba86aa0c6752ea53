#pragma once

#include "app/services/books/book_content_downloader.h"

class DownloadManager;

// The book service's content downloads, done by the shared download manager.
class ManagedBookContentDownloader final : public BookContentDownloader {
public:
    explicit ManagedBookContentDownloader(DownloadManager &manager);

    // Over the process's download manager; never destroyed.
    static ManagedBookContentDownloader &process();

    QCoro::Task<DownloadResult> downloadBookSegments(
        QString bookId, DownloadProgressCallback onProgress, std::optional<BookModel> record) override;

private:
    DownloadManager &m_manager;
};
