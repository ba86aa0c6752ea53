#pragma once

#include "app/models/books/book_model.h"
#include "app/models/downloads/download_progress.h"
#include "app/models/downloads/download_result.h"

#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

// What the download page asks of the services: the session, the book's content and its library record. The
// process's services implement it; tests fake it. It outlives the page while a download runs on.
class BookDownloadBackend {
public:
    virtual ~BookDownloadBackend() = default;

    // Renews the session when it ends within the threshold; may throw.
    virtual QCoro::Task<> refreshSessionIfExpiringSoon(std::chrono::seconds threshold) = 0;
    virtual QCoro::Task<bool> checkBookDownloaded(QString bookId) = 0;
    virtual QCoro::Task<double> getReadingProgress(QString bookId) = 0;
    // The book's record names its content where the library does not hold the book yet.
    virtual QCoro::Task<DownloadResult> downloadBookWithProgress(BookModel book, DownloadProgressCallback onProgress)
        = 0;
    // The application-support folder, or none.
    virtual QCoro::Task<std::optional<QString>> supportPath() = 0;
    virtual QCoro::Task<> recordDownloaded(QString bookId, QString localFilePath) = 0;
    // Starts fetching the book's cover into the cover cache; returns at once.
    virtual void cacheCoverInBackground(BookModel book) = 0;
};
