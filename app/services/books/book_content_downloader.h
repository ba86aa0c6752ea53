#pragma once

#include "app/models/downloads/download_progress.h"
#include "app/models/downloads/download_result.h"

#include <QString>
#include <qcoro/qcorotask.h>

// The one thing the book service asks of the download manager: fetch a book's content document into its folder.
// An interface so that tests script the answers (success, placeholder, failure, progress) without a server.
class BookContentDownloader {
public:
    virtual ~BookContentDownloader() = default;

    // Answers the outcome; a placeholder answer means the server said the book has no content.
    virtual QCoro::Task<DownloadResult> downloadBookSegments(QString bookId, DownloadProgressCallback onProgress) = 0;
};
