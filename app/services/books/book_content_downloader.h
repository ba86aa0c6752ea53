#pragma once

#include "app/models/books/book_model.h"
#include "app/models/downloads/download_progress.h"
#include "app/models/downloads/download_result.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The one thing the book service asks of the download manager: fetch a book's content document into its folder.
// An interface so that tests script the answers (success, placeholder, failure, progress) without a server.
class BookContentDownloader {
public:
    virtual ~BookContentDownloader() = default;

    // Answers the outcome; a placeholder answer means the server said the book has no content. The caller's record,
    // when it has one, names the content of a book the library does not hold yet.
    virtual QCoro::Task<DownloadResult> downloadBookSegments(
        QString bookId, DownloadProgressCallback onProgress, std::optional<BookModel> record)
        = 0;
};
