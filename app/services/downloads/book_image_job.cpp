/*
 * Collects the picture sources of a book's content document and downloads them one after another
 * while a stored transfer job records the progress. downloadImagesAfterContent calls
 * downloadBookImages, which reads the sources on a worker thread, awaits a first batch and gives
 * the rest to a background part, awaited or left running. The steps work on copies of the context,
 * since they may go on after the job object is gone. The book's state is finalized by the
 * background part or, when nothing was left for it, by downloadImagesAfterContent.
 */
#include "app/services/downloads/book_image_job.h"

#include "app/services/books/transfer_job_recorder.h"
#include "app/services/downloads/image_downloader.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"
#include "engine/thread_hand_off.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

const QString kRunning = u"running"_s;
const QString kCompleted = u"completed"_s;
const QString kFailed = u"failed"_s;

// Takes a bare array of segments or an object with a "segments" array; another shape gives an
// empty list. An exception midway clears what was collected, so the caller never works with half a
// list.
QStringList imageSourcesOf(const QString &documentPath)
{
    QStringList sources;
    try {
        const QFileInfo info(documentPath);
        // Checked before reading, so an oversized document is not loaded into memory.
        if (!info.isFile() || info.size() > BookImageJob::kMaxDocumentBytes)
            return sources;
        QFile file(documentPath);
        if (!file.open(QIODevice::ReadOnly))
            return sources;
        const QByteArray bytes = file.readAll();
        const nlohmann::ordered_json document = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd());
        const nlohmann::ordered_json *segments = &document;
        if (document.is_object() && document.contains("segments"))
            segments = &document["segments"];
        if (!segments->is_array())
            return sources;
        for (const nlohmann::ordered_json &segment : *segments) {
            if (!segment.is_object() || segment.value("type", nlohmann::ordered_json()) != "image")
                continue;
            const auto url = segment.find("url");
            // "path" counts only when "url" is absent. A "url" that is present but not a string
            // skips the segment.
            const auto source = url != segment.end() ? url : segment.find("path");
            if (source != segment.end() && source->is_string())
                sources.append(QString::fromStdString(source->get<std::string>()));
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "Picture sources unreadable:" << error.what();
        sources.clear();
    }
    return sources;
}

} // namespace

BookImageJob::BookImageJob(TransferJobRecorder &jobs, Clock &clock, Hooks hooks)
    : m_context {&jobs, &clock, std::move(hooks)}
{
}

QString BookImageJob::jobIdFor(const QString &bookId)
{
    return u"book_images_"_s + bookId;
}

QCoro::Task<QStringList> BookImageJob::extractImagePathsFromSegments(QString bookDir, QString bookId)
{
    Q_UNUSED(bookId);
    QCoro::Task<QStringList> reading
        = threadHandOff::run([path = bookDir + u"/segments/book_segments.json"_s] { return imageSourcesOf(path); });
    co_return co_await reading;
}

// Turns a failed download into an empty path, so one bad picture does not end the batch.
QCoro::Task<QString> BookImageJob::downloadSingleImage(std::shared_ptr<ImageDownloader> downloader, QString source)
{
    try {
        QCoro::Task<QString> downloading = downloader->downloadImage(source);
        QString path = co_await std::move(downloading);
        co_return path;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Book picture failed:" << error.what();
    }
    co_return QString();
}

// `offset` is the number of pictures attempted before this batch. An exception from the recorder
// is not caught here and ends the batch.
QCoro::Task<int> BookImageJob::downloadImageBatch(Context context, std::shared_ptr<ImageDownloader> downloader,
    QStringList sources, QString jobId, int offset, int total)
{
    int stored = 0;
    for (qsizetype index = 0; index < sources.size(); ++index) {
        QCoro::Task<QString> downloading = downloadSingleImage(downloader, sources[index]);
        const QString path = co_await std::move(downloading);
        if (!path.isEmpty())
            ++stored;
        // A picture that failed still counts as attempted.
        if (total > 0) {
            // The second batch of a 50-picture book has offset 20, so its first picture records 21
            // and its last one 50.
            QCoro::Task<> recording = context.jobs->updateJobProgress(jobId, offset + index + 1, total);
            co_await std::move(recording);
        }
        QCoro::Task<> pause = context.clock->delay(kPauseBetweenImages);
        co_await std::move(pause);
    }
    co_return stored;
}

// Everything comes by value, because an unawaited run outlives the caller's frame. The shared
// pointer keeps the downloader alive even if the screen lets go of its own.
QCoro::Task<> BookImageJob::startBackgroundImageDownload(Context context, BookModel book,
    std::shared_ptr<ImageDownloader> downloader, QStringList remaining, QString jobId, int total, int offset)
{
    // The count of stored pictures is not used: a batch with failed pictures still ends as
    // completed.
    QCoro::Task<int> batch = downloadImageBatch(context, downloader, remaining, jobId, offset, total);
    co_await std::move(batch);
    // Once the screen is gone nobody ends the job: it stays "running" until a retry.
    if (!context.hooks.isShown())
        co_return;
    context.hooks.finalize(book.id);
    QCoro::Task<> marking = context.jobs->markJobStatus(jobId, kCompleted, std::nullopt);
    co_await std::move(marking);
}

QCoro::Task<int> BookImageJob::downloadBookImages(BookModel book, QString bookDir, bool waitForRemainingImages)
{
    // Copied before the first suspension; from then on the coroutine does not touch the job
    // object.
    const Context context = m_context;
    const QString jobId = jobIdFor(book.id);
    // Carries the error text out of the handler, because C++ does not allow co_await inside a
    // catch block.
    std::optional<QString> failure;
    try {
        QCoro::Task<QStringList> extracting = extractImagePathsFromSegments(bookDir, book.id);
        QStringList sources = co_await std::move(extracting);
        // Sources under images/ are the document's own names; the record's list then says better where they are.
        if ((sources.isEmpty() || sources.first().startsWith(u"images/")) && !book.imagePaths.isEmpty())
            sources = book.imagePaths;
        // Leaves before the job is stored, so a book without pictures gets no job record.
        if (sources.isEmpty() || !context.hooks.isShown())
            co_return 0;
        const std::shared_ptr<ImageDownloader> downloader = context.hooks.downloaderFor(book.id, bookDir);
        const int total = int(sources.size());
        QCoro::Task<> storing = context.jobs->upsertJob(TransferJob {.id = jobId,
            .type = kJobType,
            .bookId = book.id,
            .total = total,
            .completed = 0,
            .status = kRunning,
            .updatedAt = context.clock->nowUtcMs()});
        co_await std::move(storing);
        // With 50 sources 20 are fetched here and 30 remain, starting at offset 20. With 12
        // sources all are fetched here, nothing remains and the job is completed below.
        const int firstSize = std::min(total, kFirstPartSize);
        QCoro::Task<int> firstPart = downloadImageBatch(context, downloader, sources.first(firstSize), jobId, 0, total);
        co_await std::move(firstPart);
        const QStringList remaining = sources.mid(firstSize);
        if (remaining.isEmpty()) {
            QCoro::Task<> marking = context.jobs->markJobStatus(jobId, kCompleted, std::nullopt);
            co_await std::move(marking);
            co_return 0;
        }
        QCoro::Task<> background
            = startBackgroundImageDownload(context, book, downloader, remaining, jobId, total, firstSize);
        if (waitForRemainingImages)
            co_await std::move(background);
        else
            GlobalErrorHandler::startGuarded(std::move(background));
        // The same count is answered when the background part was awaited. A count above 0 tells
        // downloadImagesAfterContent that finalizing was the background part's work.
        co_return int(remaining.size());
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    qDebug().noquote() << "Book picture job failed:" << *failure;
    try {
        QCoro::Task<> marking = context.jobs->markJobStatus(jobId, kFailed, failure);
        co_await std::move(marking);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Picture job state not stored:" << error.what();
    }
    // Like a job with nothing left, a failed one answers 0, so downloadImagesAfterContent
    // finalizes the book.
    co_return 0;
}

QCoro::Task<> BookImageJob::downloadImagesAfterContent(BookModel book, QString bookDir, bool bulk)
{
    const Context context = m_context;
    const QString bookId = book.id;
    try {
        // Started before anything suspends here, so the job object still exists when the inner
        // coroutine copies its context.
        QCoro::Task<int> job = downloadBookImages(std::move(book), std::move(bookDir), bulk);
        const int remaining = co_await std::move(job);
        if (!context.hooks.isShown())
            co_return;
        if (remaining == 0)
            context.hooks.finalize(bookId);
        co_return;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Book pictures failed:" << error.what();
    }
    // Reached only after an exception, since the normal path has returned above.
    if (context.hooks.isShown())
        context.hooks.finalize(bookId);
}
