#pragma once

#include "app/models/books/book_model.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class Clock;
class ImageDownloader;
class TransferJobRecorder;

// The bookshelf's picture job for one downloaded book: collects the pictures its content document names, fetches
// the first 20 before answering and the rest in the background, one at a time, and records its progress as the
// transfer job "book_images_<bookId>". A picture that fails counts as attempted; a failure of the job itself marks
// it failed. The background part runs on when the bookshelf closes, with what it holds.
class BookImageJob {
public:
    static constexpr int kFirstPartSize = 20;
    static constexpr std::chrono::milliseconds kPauseBetweenImages {100};
    // The largest content document read for picture sources (45 MiB).
    static constexpr qint64 kMaxDocumentBytes = 47'185'920;
    static inline const QString kJobType = QStringLiteral("book_images");

    // What the job asks of the bookshelf screen.
    struct Hooks {
        // The screen is still shown.
        std::function<bool()> isShown;
        // The screen's downloader of the book, made at first use.
        std::function<std::shared_ptr<ImageDownloader>(QString bookId, QString bookDir)> downloaderFor;
        // Ends the book's download state on the screen and disposes of its downloader.
        std::function<void(QString bookId)> finalize;
    };

    // The recorder and the clock outlive every job and its background part (both are process-wide).
    BookImageJob(TransferJobRecorder &jobs, Clock &clock, Hooks hooks);

    static QString jobIdFor(const QString &bookId);

    // Runs the job; answers the number of pictures left to the background part (0 when there are none, when the
    // screen is gone, or when the job failed). With waitForRemainingImages the background part is awaited too.
    QCoro::Task<int> downloadBookImages(BookModel book, QString bookDir, bool waitForRemainingImages = false);
    // The step after a book's content arrived: the job (awaited whole in bulk mode), then the end of the book's
    // download state when no pictures are left or the job failed.
    QCoro::Task<> downloadImagesAfterContent(BookModel book, QString bookDir, bool bulk);

    // The picture sources the content document names, in document order: the "url" (else "path") of every
    // segment whose type is "image". Empty when the document is missing, too large or not JSON. Reads on a worker.
    static QCoro::Task<QStringList> extractImagePathsFromSegments(QString bookDir, QString bookId);

private:
    struct Context {
        TransferJobRecorder *jobs;
        Clock *clock;
        Hooks hooks;
    };

    static QCoro::Task<int> downloadImageBatch(Context context, std::shared_ptr<ImageDownloader> downloader,
        QStringList sources, QString jobId, int offset, int total);
    static QCoro::Task<QString> downloadSingleImage(std::shared_ptr<ImageDownloader> downloader, QString source);
    static QCoro::Task<> startBackgroundImageDownload(Context context, BookModel book,
        std::shared_ptr<ImageDownloader> downloader, QStringList remaining, QString jobId, int total, int offset);

    Context m_context;
};
